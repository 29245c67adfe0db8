// The desktop backend's window: made hidden, shown with the first picture, the picture scaled
// by a whole factor into the window's framebuffer (or through a renderer where the video driver
// has none), and presents that never hold the game's clock back.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/signals.h"
#include "platform/desktop/x11_connection.h"

namespace tumbrix::platform {
namespace {

// Presents of at least this many display pixels teach what a pixel costs to show; smaller
// ones cost next to nothing.
constexpr double kCostSamplePixels = 65536;

// SDL's reason for the last failure, or `fallback` where it gives none.
std::string SdlReason(const char* fallback) {
  const char* reason = SDL_GetError();
  return reason && *reason ? reason : fallback;
}

// A player who names a renderer through SDL's own variables gets it; everyone else gets the
// window framebuffer, which needs no GPU context for a 16-colour picture.
bool PlayerChoseRenderer() {
  const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
  if (driver && *driver) return true;
  const char* acceleration = SDL_getenv("SDL_FRAMEBUFFER_ACCELERATION");
  return acceleration && *acceleration && SDL_strcmp(acceleration, "0") != 0 &&
         SDL_strcasecmp(acceleration, "false") != 0 &&
         SDL_strcasecmp(acceleration, "software") != 0;
}

// Writes `count` source pixels, each `scale` times, as pixel values of `Pixel`'s size.
template <typename Pixel>
void WriteScaledRow(std::uint8_t* out, const std::uint8_t* source, int count, int scale,
                    const std::array<Uint32, 16>& colours) {
  auto* pixel = reinterpret_cast<Pixel*>(out);
  for (int i = 0; i < count; ++i) {
    const auto value = static_cast<Pixel>(colours[source[i] & 0x0F]);
    for (int repeat = 0; repeat < scale; ++repeat) *pixel++ = value;
  }
}

void WriteScaledRow24(std::uint8_t* out, const std::uint8_t* source, int count, int scale,
                      const std::array<Uint32, 16>& colours) {
  // Three bytes in the order SDL keeps them: the low three of the value on a little-endian
  // machine, the high three on a big-endian one.
  constexpr int kFirstByte = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    const Uint32 value = colours[source[i] & 0x0F];
    for (int repeat = 0; repeat < scale; ++repeat, out += 3)
      std::memcpy(out, reinterpret_cast<const std::uint8_t*>(&value) + kFirstByte, 3);
  }
}

}  // namespace

bool DesktopPlatform::PreparePointer() {
  // The window is made here, hidden: a display that cannot show it fails at start-up.
  if (video_ && !window_) OpenWindow();
  return video_;
}

void DesktopPlatform::ApplyPointerVisibility(bool visible) {
  if (video_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void DesktopPlatform::OpenWindow() {
  SDL_Rect bounds{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) SDL_GetDisplayBounds(0, &bounds);
  int scale = std::max(1, std::min(bounds.w / kScreenWidth, bounds.h / kScreenHeight));
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    present_interval_seconds_ = 1.0 / mode.refresh_rate;
  DisplayCall call;
  // Hidden until the first picture is ready to show in it.
  window_ = SDL_CreateWindow("Tumbrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_HIDDEN);
  if (!window_) throw PlatformFailure("cannot open the game's window: " + SdlReason("no reason"));
  window_scale_ = scale;
  std::string framebuffer_failure;
  if (!PlayerChoseRenderer()) {
    SDL_ClearError();
    if (SDL_GetWindowSurface(window_)) {
      path_ = DrawPath::kWindowFramebuffer;
    } else {
      framebuffer_failure = SdlReason("this video driver has none");
    }
  }
  if (path_ == DrawPath::kNone) {
    // A video driver without a window framebuffer (Wayland's) draws through a renderer.
    SDL_ClearError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    std::string renderer_failure = renderer_ ? "" : SdlReason("none found");
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
      SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
      SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   kScreenWidth, kScreenHeight);
      if (!texture_) renderer_failure = SdlReason("no texture");
    }
    if (!renderer_ || !texture_) {
      std::string message = "cannot draw in the game's window: ";
      if (!framebuffer_failure.empty())
        message += "no window framebuffer (" + framebuffer_failure + "), ";
      throw PlatformFailure(message + "no renderer (" + renderer_failure + ")");
    }
    path_ = DrawPath::kRenderer;
    frame_.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  }
  x11_connection_ = x11_driver_ ? X11ConnectionOf(window_) : -1;
  ApplyPointerVisibility(input_.pointer.visible());
}

void DesktopPlatform::FitViewToSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface)
    throw PlatformFailure("cannot draw in the game's window: " + SdlReason("no framebuffer"));
  if (surface == surface_ && surface->w == surface_width_ && surface->h == surface_height_) return;
  surface_ = surface;
  surface_width_ = surface->w;
  surface_height_ = surface->h;
  for (std::size_t i = 0; i < kPalette.size(); ++i)
    surface_colours_[i] = SDL_MapRGB(surface->format, kPalette[i] >> 16 & 0xFF,
                                     kPalette[i] >> 8 & 0xFF, kPalette[i] & 0xFF);
  view_scale_ = std::max(1, std::min(surface->w / kScreenWidth, surface->h / kScreenHeight));
  view_left_ = std::max(0, (surface->w - kScreenWidth * view_scale_) / 2);
  view_top_ = std::max(0, (surface->h - kScreenHeight * view_scale_) / 2);
  // Black bars around the picture where the window is larger.
  const int view_width = kScreenWidth * view_scale_;
  const int view_height = kScreenHeight * view_scale_;
  const SDL_Rect bars[4] = {
      {0, 0, surface->w, view_top_},
      {0, view_top_ + view_height, surface->w, surface->h - view_top_ - view_height},
      {0, view_top_, view_left_, view_height},
      {view_left_ + view_width, view_top_, surface->w - view_left_ - view_width, view_height}};
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, surface_colours_[0]);
  whole_picture_due_ = true;
  bars_due_ = true;
}

SDL_Rect DesktopPlatform::DrawIntoSurface(const ScreenArea& area) {
  const int scale = view_scale_;
  // The window may be smaller than the picture: only what lies inside it is drawn.
  const int right = std::min(area.right, (surface_width_ - view_left_) / scale - 1);
  const int bottom = std::min(area.bottom, (surface_height_ - view_top_) / scale - 1);
  if (right < area.left || bottom < area.top) return {0, 0, 0, 0};
  const int count = right - area.left + 1;
  const int bytes_per_pixel = surface_->format->BytesPerPixel;
  const std::size_t row_bytes = static_cast<std::size_t>(count) * scale * bytes_per_pixel;
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  auto* base = static_cast<std::uint8_t*>(surface_->pixels);
  const std::span<const std::uint8_t> pixels = screen_.pixels();
  for (int y = area.top; y <= bottom; ++y) {
    std::uint8_t* out =
        base + static_cast<std::ptrdiff_t>(view_top_ + y * scale) * surface_->pitch +
        static_cast<std::ptrdiff_t>(view_left_ + area.left * scale) * bytes_per_pixel;
    const std::uint8_t* source =
        &pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(area.left)];
    switch (bytes_per_pixel) {
      case 4:
        WriteScaledRow<std::uint32_t>(out, source, count, scale, surface_colours_);
        break;
      case 3:
        WriteScaledRow24(out, source, count, scale, surface_colours_);
        break;
      case 2:
        WriteScaledRow<std::uint16_t>(out, source, count, scale, surface_colours_);
        break;
      default:
        WriteScaledRow<std::uint8_t>(out, source, count, scale, surface_colours_);
        break;
    }
    for (int copy = 1; copy < scale; ++copy)
      std::memcpy(out + copy * surface_->pitch, out, row_bytes);
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  return {view_left_ + area.left * scale, view_top_ + area.top * scale, count * scale,
          (bottom - area.top + 1) * scale};
}

void DesktopPlatform::PresentThroughRenderer(const ScreenArea& area) {
  const std::span<const std::uint8_t> pixels = screen_.pixels();
  for (int y = area.top; y <= area.bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
    for (std::size_t i = row; i < row + kScreenWidth; ++i)
      frame_[i] = 0xFF000000u | kPalette[pixels[i]];
  }
  const SDL_Rect rows{0, area.top, kScreenWidth, area.bottom - area.top + 1};
  SDL_UpdateTexture(texture_, &rows, &frame_[static_cast<std::size_t>(area.top) * kScreenWidth],
                    kScreenWidth * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void DesktopPlatform::ShowWindowFirstTime(double now) {
  const ScreenArea whole{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  bool background_set = false;
  if (path_ == DrawPath::kWindowFramebuffer) {
    DrawIntoSurface(whole);
    whole_picture_due_ = false;
    // The server paints the picture itself the moment the window appears: no empty window
    // shows before the first update reaches it.
    if (x11_driver_ && surface_->format->BytesPerPixel == 4 && surface_->pitch % 4 == 0) {
      const int row_pixels = surface_->pitch / 4;
      background_set =
          SetX11Background(window_,
                           std::span(static_cast<const std::uint32_t*>(surface_->pixels),
                                     static_cast<std::size_t>(row_pixels) * surface_height_),
                           row_pixels, surface_height_, 1);
    }
  } else if (x11_driver_) {
    const std::span<const std::uint8_t> pixels = screen_.pixels();
    for (std::size_t i = 0; i < frame_.size(); ++i) frame_[i] = 0xFF000000u | kPalette[pixels[i]];
    background_set = SetX11Background(window_, frame_, kScreenWidth, kScreenHeight, window_scale_);
  }
  {
    DisplayCall call;
    WindowShowWatch watch;
    SDL_ShowWindow(window_);
  }
  shown_ = true;
  // On X11 SDL returns from the show only once the server has mapped the window; elsewhere
  // the window's first exposure says it is there.
  window_appeared_ = window_appeared_ || x11_driver_;
  show_deadline_seconds_ = now + kWindowShowLimitSeconds;
  if (path_ == DrawPath::kWindowFramebuffer) {
    FitViewToSurface();  // the show may have brought a new surface
    if (whole_picture_due_) DrawIntoSurface(whole);
    SDL_UpdateWindowSurface(window_);
    bars_due_ = false;
  } else {
    PresentThroughRenderer(whole);
  }
  if (background_set) ClearX11Background(window_);
}

void DesktopPlatform::Present(double deadline_seconds) {
  present_waits_for_refresh_ = false;
  // Nothing shows while display refresh is off: the picture appears at once and complete.
  if (!video_ || !screen_.display_refresh_on()) return;
  if (!shown_ && screen_.generation() == 0) return;  // no blank window before a picture
  if (!window_) OpenWindow();
  unshown_area_.Include(screen_.changed_area());
  screen_.ForgetChangedArea();
  unshown_area_.bottom = std::min(unshown_area_.bottom, kScreenHeight - 1);  // rows never seen
  if (unshown_area_.empty() && !whole_picture_due_) return;
  const double now = NowSeconds();
  if (!shown_) {
    if (path_ == DrawPath::kWindowFramebuffer) FitViewToSurface();
    ShowWindowFirstTime(now);
    unshown_area_ = {};
    whole_picture_due_ = false;
    last_present_seconds_ = now;
    return;
  }
  if (now - last_present_seconds_ < present_interval_seconds_) {
    present_waits_for_refresh_ = true;  // at most once per display refresh
    return;
  }
  if (path_ == DrawPath::kWindowFramebuffer) FitViewToSurface();
  if (whole_picture_due_) unshown_area_ = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
  ScreenArea area = unshown_area_;
  // Presenting never holds the game's clock back: what does not fit before the deadline
  // waits for a later present. The framebuffer shows as many rows as fit, from the top.
  const double budget_seconds = deadline_seconds - now;
  double pixels = 0;
  if (path_ == DrawPath::kWindowFramebuffer) {
    const double row_pixels =
        static_cast<double>(area.right - area.left + 1) * view_scale_ * view_scale_;
    const double row_seconds = present_seconds_per_pixel_ * row_pixels;
    const int rows = area.bottom - area.top + 1;
    if (row_seconds > 0 && row_seconds * rows > budget_seconds) {
      const double fitting_rows = budget_seconds / row_seconds;
      if (fitting_rows < 1) return;  // a frame skipped, never a tick
      area.bottom = area.top + static_cast<int>(fitting_rows) - 1;
    }
    pixels = row_pixels * (area.bottom - area.top + 1);
    const SDL_Rect shown = DrawIntoSurface(area);
    if (bars_due_) {
      SDL_UpdateWindowSurface(window_);  // the bars round the picture too
      bars_due_ = false;
    } else if (shown.w > 0 && shown.h > 0) {
      SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
    }
  } else {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    pixels = static_cast<double>(width) * height;
    if (present_seconds_per_pixel_ * pixels > budget_seconds) return;  // a frame skipped
    PresentThroughRenderer(area);
  }
  const double end = NowSeconds();
  if (pixels >= kCostSamplePixels) {
    const double per_pixel = (end - now) / pixels;
    present_seconds_per_pixel_ = present_seconds_per_pixel_ == 0
                                     ? per_pixel
                                     : 0.75 * present_seconds_per_pixel_ + 0.25 * per_pixel;
  }
  whole_picture_due_ = false;
  if (area.bottom >= unshown_area_.bottom) {
    unshown_area_ = {};
  } else {
    unshown_area_.top = area.bottom + 1;
  }
  last_present_seconds_ = now;
}

void DesktopPlatform::CheckWindowAppeared() {
  if (!shown_ || window_appeared_ || NowSeconds() < show_deadline_seconds_) return;
  throw PlatformFailure(kWindowNotShown);
}

}  // namespace tumbrix::platform
