// The game's window: made hidden, shown with the first picture, and presents that never hold
// the game's clock back.
#include "platform/desktop/desktop_window.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop/signals.h"
#include "platform/desktop/x11_connection.h"
#include "platform/os.h"

namespace tumbrix::platform {
namespace {

// Presents of at least this many display pixels teach what a pixel costs to show; smaller
// ones cost next to nothing.
constexpr double kCostSamplePixels = 65536;

constexpr ScreenArea kWholeScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

// Larger than any display: a limit a window manager never meets.
constexpr int kLargestWindowSide = 16384;

// SDL would choose X11: a player who names that driver, or an X display and no Wayland one.
bool X11Expected() {
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (requested && *requested) return strcasecmp(requested, "x11") == 0;
  return std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("DISPLAY") != nullptr;
}

// Whether Wayland's client library could find a compositor's socket at all. Without a runtime
// folder it cannot, and says so on standard error before SDL moves on to the next driver.
bool WaylandSocketNameable() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  const auto absolute = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/';
  };
  return set("WAYLAND_SOCKET") || absolute("WAYLAND_DISPLAY") || absolute("XDG_RUNTIME_DIR");
}

// SDL tries its drivers in order, all but Wayland's here; a player's own choice stands.
void SkipWaylandDriverWhereItCannotConnect() {
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if ((requested && *requested) || WaylandSocketNameable()) return;
  std::string others;
  bool has_wayland = false;
  for (int index = 0; index < SDL_GetNumVideoDrivers(); ++index) {
    const char* driver = SDL_GetVideoDriver(index);
    if (driver == nullptr) continue;
    if (SDL_strcmp(driver, "wayland") == 0) {
      has_wayland = true;
    } else {
      others += (others.empty() ? "" : ",") + std::string(driver);
    }
  }
  if (has_wayland && !others.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, others.c_str());
}

}  // namespace

std::string SdlReason(const char* fallback) {
  const char* reason = SDL_GetError();
  return reason && *reason ? reason : fallback;
}

// Read without SDL, which may not be loaded yet.
bool PlayerChoseRenderer() {
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  if (driver && *driver) return true;
  const char* acceleration = std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
  return acceleration && *acceleration && std::strcmp(acceleration, "0") != 0 &&
         strcasecmp(acceleration, "false") != 0 && strcasecmp(acceleration, "software") != 0;
}

DesktopWindow::DesktopWindow(const MonotonicClock& clock) : clock_(clock) {
  // The window can be up before SDL2 is loaded only on X11, and only on the window
  // framebuffer's path: a renderer needs a window of SDL's own making.
  if (X11Expected() && !PlayerChoseRenderer()) {
    DisplayCall call;
    first_window_ = X11FirstWindow::Open();
  }
  if (first_window_) {
    video_ = true;
    x11_driver_ = true;
  } else {
    StartSdlVideo();
  }
}

DesktopWindow::~DesktopWindow() {
  if (SdlLoaded()) DestroySdlWindow();
}

void DesktopWindow::DestroySdlWindow() {
  presenter_.reset();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void DesktopWindow::StartSdlVideo() {
  std::string load_error;
  if (!LoadSdl(load_error)) throw PlatformFailure("cannot load SDL2: " + load_error);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window's own framebuffer, not a texture behind it, unless the player says otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that brings the window to the front is a press like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The game reads single keys, never composed text: on X11, an empty compose table spares the
  // X input method parsing the locale's whole table, which was most of the start-up's work.
  // Only where X11 is sure to be chosen (Wayland's keyboard library cannot read an empty table),
  // and a player's own setting stands.
  const char* requested_driver = SDL_getenv("SDL_VIDEODRIVER");
  if (SDL_getenv("WAYLAND_DISPLAY") == nullptr &&
      (requested_driver == nullptr || SDL_strcasecmp(requested_driver, "x11") == 0))
    os::SetEnvironmentDefault("XCOMPOSEFILE", "/dev/null");
  SkipWaylandDriverWhereItCannotConnect();
  bool started = false;
  {
    DisplayCall call;
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (started) {
    // With no display SDL falls back on a window nobody can see: that is no display at all,
    // unless someone asked for such a driver by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible =
        driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !(requested && SDL_strcasecmp(requested, driver) == 0)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      started = false;
    }
    x11_driver_ = started && driver && SDL_strcmp(driver, "x11") == 0;
  }
  sdl_video_ = started;
  video_ = started;
  if (started) SDL_StartTextInput();
}

void DesktopWindow::Make() {
  if (first_window_) {
    int width = kScreenWidth;
    int height = kScreenHeight;
    DisplayCall call;
    first_window_->UsableSize(width, height);
    window_scale_ = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
    // Hidden until the first picture is ready to show in it.
    first_window_->Create(kScreenWidth * window_scale_, kScreenHeight * window_scale_,
                          title_.c_str());
    return;
  }
  SDL_Rect bounds{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) SDL_GetDisplayBounds(0, &bounds);
  int scale = std::max(1, std::min(bounds.w / kScreenWidth, bounds.h / kScreenHeight));
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    present_interval_seconds_ = 1.0 / mode.refresh_rate;
  // Windows holds a window at the sizes it allows, even where a window manager (Wine's) gives
  // it another, and the picture would be placed for a size the window does not have: at the
  // size it was made when it is not resizable, at the display's size and its frame otherwise.
  // There the window may take any size, and the picture is placed in it.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool held_at_allowed_sizes = driver && SDL_strcmp(driver, "windows") == 0;
  const Uint32 resizable = held_at_allowed_sizes ? Uint32{SDL_WINDOW_RESIZABLE} : 0;
  DisplayCall call;
  // Hidden until the first picture is ready to show in it.
  window_ =
      SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_HIDDEN | resizable);
  if (!window_) throw PlatformFailure("cannot open the game's window: " + SdlReason("no reason"));
  if (held_at_allowed_sizes)
    SDL_SetWindowMaximumSize(window_, kLargestWindowSide, kLargestWindowSide);
  window_scale_ = scale;
  ChooseDrawPath();
}

void DesktopWindow::SetTitle(std::string_view title) {
  title_ = title;
  if (window_) {
    DisplayCall call;
    SDL_SetWindowTitle(window_, title_.c_str());
  } else if (first_window_) {
    DisplayCall call;
    first_window_->SetTitle(title_.c_str());
  }
}

void DesktopWindow::TakeOverFirstWindow() {
  // The window is up: it reads its events and answers the window manager while SDL2 loads,
  // and again once SDL's video has started.
  std::string load_error;
  bool loaded = false;
  first_window_->RunWhileAnswering([&] { loaded = LoadSdl(load_error); });
  if (!loaded) throw PlatformFailure("cannot load SDL2: " + load_error);
  StartSdlVideo();
  first_window_->ReadEvents();
  if (!sdl_video_) throw PlatformFailure("cannot start SDL's video: " + SdlReason("no reason"));
  {
    DisplayCall call;
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(first_window_->window()));
  }
  if (!window_) throw PlatformFailure("cannot open the game's window: " + SdlReason("no reason"));
  ListenToTakenOverWindow(window_);
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    present_interval_seconds_ = 1.0 / mode.refresh_rate;
  ChooseDrawPath();
}

void DesktopWindow::ChooseDrawPath() {
  std::string framebuffer_failure;
  if (!PlayerChoseRenderer()) presenter_ = MakeFramebufferPresenter(window_, framebuffer_failure);
  // A video driver without a window framebuffer (Wayland's) draws through a renderer.
  if (!presenter_) presenter_ = MakeRendererPresenter(window_, framebuffer_failure);
  x11_connection_ = x11_driver_ ? X11ConnectionOf(window_) : -1;
  SetPointerVisible(pointer_visible_);
}

void DesktopWindow::SetPointerVisible(bool visible) {
  pointer_visible_ = visible;
  if (video_ && sdl_video_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void DesktopWindow::ShowFirstTime(const Screen& screen, double now) {
  bool background_set = false;
  if (first_window_ && !window_) {
    // Xlib shows the window with the picture as its background, and only then is SDL loaded
    // and started, to take it over and draw in it from here on.
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    const std::span<const std::uint8_t> pixels = screen.pixels();
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = kPalette[pixels[i]];
    {
      DisplayCall call;
      first_window_->Show(frame, kScreenWidth, kScreenHeight, window_scale_);
    }
    first_background_set_ = true;
    TakeOverFirstWindow();
  } else {
    background_set = presenter_->PrepareFirstShow(screen, x11_driver_, window_scale_);
    {
      DisplayCall call;
      WindowShowWatch watch;
      SDL_ShowWindow(window_);
    }
    // On X11 SDL returns from the show only once the server has mapped the window; elsewhere
    // the window's first exposure says it is there.
    window_appeared_ = window_appeared_ || x11_driver_;
  }
  shown_ = true;
  show_deadline_seconds_ = now + kWindowShowLimitSeconds;
  presenter_->ShowWhole(screen);
  if (background_set) ClearX11Background(window_);
  CheckAppeared();
}

void DesktopWindow::Present(Screen& screen, double deadline_seconds) {
  present_waits_for_refresh_ = false;
  // Nothing shows while display refresh is off: the picture appears at once and complete.
  if (!video_ || !screen.display_refresh_on()) return;
  if (!shown_ && screen.generation() == 0) return;  // no blank window before a picture
  if (!made()) Make();
  unshown_area_.Include(screen.changed_area());
  screen.ForgetChangedArea();
  unshown_area_.bottom = std::min(unshown_area_.bottom, kScreenHeight - 1);  // rows never seen
  if (unshown_area_.empty() && !whole_picture_due_) return;
  const double now = clock_.Now();
  if (!shown_) {
    ShowFirstTime(screen, now);
    unshown_area_ = {};
    whole_picture_due_ = false;
    last_present_seconds_ = now;
    return;
  }
  if (now - last_present_seconds_ < present_interval_seconds_) {
    present_waits_for_refresh_ = true;  // at most once per display refresh
    return;
  }
  if (presenter_->Fit()) whole_picture_due_ = true;
  if (whole_picture_due_) unshown_area_ = kWholeScreen;
  // Presenting never holds the game's clock back: what does not fit before the deadline
  // waits for a later present.
  const PresentResult result = presenter_->Present(screen, unshown_area_, deadline_seconds - now,
                                                   present_seconds_per_pixel_);
  if (result.skipped) return;
  const double end = clock_.Now();
  if (result.pixels >= kCostSamplePixels) {
    const double per_pixel = (end - now) / result.pixels;
    present_seconds_per_pixel_ = present_seconds_per_pixel_ == 0
                                     ? per_pixel
                                     : 0.75 * present_seconds_per_pixel_ + 0.25 * per_pixel;
  }
  whole_picture_due_ = false;
  if (result.last_row >= unshown_area_.bottom) {
    unshown_area_ = {};
  } else {
    unshown_area_.top = result.last_row + 1;
  }
  last_present_seconds_ = now;
}

void DesktopWindow::CheckAppeared() {
  if (!shown_) return;
  if (!window_appeared_ && first_window_) window_appeared_ = first_window_->Viewable();
  if (window_appeared_) {
    // Only now: a window manager that maps the window later shows the background first.
    if (first_background_set_) first_window_->ClearBackground();
    first_background_set_ = false;
    return;
  }
  if (clock_.Now() < show_deadline_seconds_) return;
  throw PlatformFailure(kWindowNotShown);
}

void DesktopWindow::Exposed() {
  window_appeared_ = true;
  whole_picture_due_ = true;
}

void DesktopWindow::ToggleFullScreen() {
  if (!window_) return;
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  whole_picture_due_ = true;
}

ViewPlacement DesktopWindow::placement() const {
  if (presenter_) return presenter_->placement();
  return {0, 0, window_scale_};  // the first window, before SDL takes it over
}

ViewPlacement DesktopWindow::sdl_event_placement() const {
  if (presenter_ && presenter_->events_in_screen_pixels()) return {};
  return placement();
}

}  // namespace tumbrix::platform
