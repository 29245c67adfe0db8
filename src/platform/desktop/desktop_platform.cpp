// The desktop backend: the screen in an SDL2 window scaled by a whole factor, the pointer and
// keyboard from its events, the clock from the monotonic clock, and the speaker as an
// audio device fed from the shared tone queue. This part composes them, keeps the clock and
// waits.
#include "platform/desktop/desktop_platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/desktop/desktop.h"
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

}  // namespace

DesktopPlatform::DesktopPlatform() : RealTimePlatform(kSampleRateHz, kRunLeadSamples) {
  InstallEndSignalHandlers();
  window_ = std::make_unique<DesktopWindow>(clock_);
  pump_ = std::make_unique<EventPump>(input_, *window_);
  if (X11FirstWindow* first_window = window_->first_window())
    first_window->DeliverInputTo(input_, [this] { return window_->placement(); });
}

DesktopPlatform::~DesktopPlatform() {
  if (SdlLoaded()) {
    if (audio_.running()) audio_.Close();
    window_->DestroySdlWindow();
    SDL_Quit();
  }
  pump_.reset();
  window_.reset();
  RestoreEndSignalHandlers();
}

bool DesktopPlatform::PreparePointer() {
  if (window_->has_display() && !window_->made()) window_->Make();
  return window_->has_display();
}

void DesktopPlatform::ToneQueued(const Tone&) {
  if (!audio_.failed() && !audio_.running() && !audio_.Open()) StartDrainingOnClock();
}

void DesktopPlatform::PumpSdlEvents() {
  SDL_PumpEvents();
  last_pump_seconds_ = NowSeconds();
}

void DesktopPlatform::TakeEvents() {
  if (EndSignalReceived()) input_.keys.Close();
  if (!window_->has_display() || !window_->sdl_started()) return;
  if (NowSeconds() - last_pump_seconds_ >= kPumpIntervalSeconds) PumpSdlEvents();
  // The first window's keys, presses and the close box's message come to its maker.
  if (X11FirstWindow* first_window = window_->first_window()) {
    first_window->ReadEvents();
    if (first_window->TakeFullScreenRequest()) window_->ToggleFullScreen();
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    pump_->Handle(event);
  window_->CheckAppeared();
}

void DesktopPlatform::HandleEvents() {
  TakeEvents();
  ServiceSound();
}

void DesktopPlatform::HandleEventsAndPresent(double present_deadline_seconds) {
  TakeEvents();
  window_->Present(screen_, present_deadline_seconds);
  ServiceSound();
}

void DesktopPlatform::WaitUntil(double deadline_seconds, bool until_input) {
  while (true) {
    HandleEventsAndPresent(until_input ? DesktopWindow::kNoDeadline : deadline_seconds);
    if (end_requested()) return;
    if (until_input && input_.InputWaiting()) return;
    double now = NowSeconds();
    if (now >= deadline_seconds) return;
    double wake = deadline_seconds;
    if (window_->present_waits_for_refresh())
      wake = std::min(wake, window_->next_refresh_seconds());
    if (DrainingTonesWait()) wake = std::min(wake, now + kSoundPollSeconds);
    int wait_ms = std::max(1, static_cast<int>(std::ceil((wake - now) * 1000)));
    if (!window_->has_display()) {
      SDL_Delay(static_cast<Uint32>(std::min(wait_ms, kEventLookMilliseconds)));
      continue;
    }
    if (!window_->sdl_started()) {
      // The first window is not shown yet: there are no events to wait for.
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::min(wait_ms, kEventLookMilliseconds)));
      continue;
    }
    if (window_->x11_connection() >= 0) {
      // Xlib may hold events it has already read: those are handled before any sleep.
      X11FirstWindow* first_window = window_->first_window();
      if (window_->x11_events_pending() || (first_window && first_window->EventsQueued()) ||
          SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        PumpSdlEvents();
        continue;
      }
      // A signal cuts the sleep short, and so does an event for the first window.
      WaitForX11Input(window_->x11_connection(), first_window ? first_window->connection() : -1,
                      EndSignalWakeDescriptor(), wait_ms);
      PumpSdlEvents();
      continue;
    }
    // Sleeps in the event queue: no busy loop while idle.
    SDL_Event event;
    bool got_event = SDL_WaitEventTimeout(&event, std::min(wait_ms, kEventLookMilliseconds));
    last_pump_seconds_ = NowSeconds();  // the wait has looked at the event queue
    if (got_event && pump_->Handle(event) && until_input) {
      HandleEventsAndPresent(DesktopWindow::kNoDeadline);
      return;
    }
  }
}

void DesktopPlatform::WaitForInput(double max_seconds) {
  // Input comes only from a window: without one, waiting for it would never end.
  if (!window_->has_display()) throw PlatformFailure("no display to wait for input from");
  RealTimePlatform::WaitForInput(max_seconds);
}

double DesktopPlatform::TimeOfDaySeconds() { return os::LocalTimeOfDaySeconds(); }

std::unique_ptr<Platform> CreateDesktopPlatform() { return std::make_unique<DesktopPlatform>(); }

}  // namespace tumbrix::platform
