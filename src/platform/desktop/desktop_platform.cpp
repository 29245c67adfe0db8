// The desktop backend: the screen in an SDL2 window scaled by a whole factor, the pointer and
// keyboard from its events, the clock from the monotonic clock, and the speaker as an
// audio device fed from the shared tone queue. This part starts SDL, keeps the clock and waits.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/signals.h"
#include "platform/desktop/x11_connection.h"
#include "platform/os.h"

namespace tumbrix::platform {
namespace {

// Reads within this time of the last look at the event queue do not look again: a pass of
// the main loop makes three reads in a row.
constexpr double kPumpIntervalSeconds = 0.002;
// Where no X connection wakes an idle wait, it looks at the event queue this often, so that a
// signal to end is seen soon.
constexpr int kEventLookMilliseconds = 100;

// SDL would choose X11: a player who names that driver, or an X display and no Wayland one.
bool X11Expected() {
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (requested && *requested) {
    std::string name(requested);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "x11";
  }
  return std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("DISPLAY") != nullptr;
}

}  // namespace

DesktopPlatform::DesktopPlatform() : RealTimePlatform(kDesktopSampleRateHz, kRunLeadSamples) {
  InstallEndSignalHandlers();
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

void DesktopPlatform::StartSdlVideo() {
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

DesktopPlatform::~DesktopPlatform() {
  if (SdlLoaded()) {
    if (audio_device_ != 0) SDL_CloseAudioDevice(audio_device_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  alsa_errors_silenced_.reset();
  first_window_.reset();  // SDL leaves a window it did not make to its maker
  RestoreEndSignalHandlers();
}

double DesktopPlatform::NowSeconds() const {
  // The monotonic clock, read without a system call.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start_).count();
}

void DesktopPlatform::TakeEvents() {
  if (EndSignalReceived()) input_.keys.Close();
  if (!video_ || !sdl_video_) return;
  const double now = NowSeconds();
  if (now - last_pump_seconds_ >= kPumpIntervalSeconds) {
    SDL_PumpEvents();
    last_pump_seconds_ = now;
  }
  // The close box's message goes to the window's maker.
  if (first_window_ && first_window_->CloseRequested()) input_.keys.Close();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    HandleEvent(event);
  CheckWindowAppeared();
}

void DesktopPlatform::HandleEvents() {
  TakeEvents();
  ServiceSound();
}

void DesktopPlatform::HandleEventsAndPresent(double present_deadline_seconds) {
  TakeEvents();
  Present(present_deadline_seconds);
  ServiceSound();
}

void DesktopPlatform::WaitUntil(double deadline_seconds, bool until_input) {
  while (true) {
    HandleEventsAndPresent(until_input ? kNoDeadline : deadline_seconds);
    if (until_input && input_.InputWaiting()) return;
    double now = NowSeconds();
    if (now >= deadline_seconds) return;
    double wake = deadline_seconds;
    if (present_waits_for_refresh_)
      wake = std::min(wake, last_present_seconds_ + present_interval_seconds_);
    if (DrainingTonesWait()) wake = std::min(wake, now + kSoundPollSeconds);
    int wait_ms = std::max(1, static_cast<int>(std::ceil((wake - now) * 1000)));
    if (!video_) {
      SDL_Delay(static_cast<Uint32>(std::min(wait_ms, kEventLookMilliseconds)));
      continue;
    }
    if (!sdl_video_) {
      // The first window is not shown yet: there are no events to wait for.
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::min(wait_ms, kEventLookMilliseconds)));
      continue;
    }
    if (x11_connection_ >= 0) {
      // Xlib may hold events it has already read: those go to SDL before any sleep.
      if (X11EventsPending(window_) || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        SDL_PumpEvents();
        last_pump_seconds_ = NowSeconds();
        continue;
      }
      // A signal cuts the sleep short, and so does the close box's message to the first window.
      WaitForX11Input(x11_connection_, first_window_ ? first_window_->connection() : -1, wait_ms);
      SDL_PumpEvents();
      last_pump_seconds_ = NowSeconds();
      continue;
    }
    // Sleeps in the event queue: no busy loop while idle.
    SDL_Event event;
    bool got_event = SDL_WaitEventTimeout(&event, std::min(wait_ms, kEventLookMilliseconds));
    last_pump_seconds_ = NowSeconds();  // the wait has looked at the event queue
    if (got_event && HandleEvent(event) && until_input) {
      HandleEventsAndPresent(kNoDeadline);
      return;
    }
  }
}

void DesktopPlatform::WaitForInput(double max_seconds) {
  // Input comes only from a window: without one, waiting for it would never end.
  if (!video_) throw PlatformFailure("no display to wait for input from");
  RealTimePlatform::WaitForInput(max_seconds);
}

double DesktopPlatform::TimeOfDaySeconds() { return os::LocalTimeOfDaySeconds(); }

std::unique_ptr<Platform> CreateDesktopPlatform() { return std::make_unique<DesktopPlatform>(); }

}  // namespace tumbrix::platform
