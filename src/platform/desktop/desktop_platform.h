// Desktop-internal: the desktop backend, composed of one owner per concern: the window with
// the presenter of its drawing path (desktop_window.*, framebuffer_presenter.cpp,
// renderer_presenter.cpp), the X11 first window (x11_first_window.*), the event pump
// (event_pump.*), the audio device (audio_device.*) and the system's requests to end
// (signals_*.cpp). This class keeps the clock and the waits, and answers the real-time core.
#pragma once

#include <memory>

#include "platform/desktop/audio_device.h"
#include "platform/desktop/desktop_window.h"
#include "platform/desktop/event_pump.h"
#include "platform/desktop/monotonic_clock.h"
#include "platform/platform.h"
#include "platform/real_time_platform.h"

namespace tumbrix::platform {

class DesktopPlatform final : public RealTimePlatform {
 public:
  DesktopPlatform();
  ~DesktopPlatform() override;
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  void WaitForInput(double max_seconds) override;
  double TimeOfDaySeconds() override;
  void SetWindowTitle(std::string_view title) override { window_->SetTitle(title); }

 private:
  // The real-time core's hooks.
  double NowSeconds() const override { return clock_.Now(); }
  // Sleeps until `deadline_seconds` or, with `until_input`, the first input event.
  void WaitUntil(double deadline_seconds, bool until_input) override;
  void ServiceBeforeRead() override { HandleEventsAndPresent(DesktopWindow::kNoDeadline); }
  // Events only: what was drawn shows in the wait that follows, within its time.
  void ServiceAfterTone() override { HandleEvents(); }
  bool PreparePointer() override;
  void ApplyPointerVisibility(bool visible) override { window_->SetPointerVisible(visible); }
  bool SoundDeviceFeeding(double) override { return !audio_.failed(); }
  bool SoundDeviceRunning() override { return audio_.running(); }
  void RestSoundDevice() override { audio_.Close(); }
  void ToneQueued(const Tone& tone) override;
  double SoundDeviceBacklogSeconds() override { return audio_.latency_seconds(); }

  // Events handled and the silent speaker drained; nothing shown.
  void HandleEvents();
  // The same, and the drawing shown as far as it can be by `present_deadline_seconds`.
  void HandleEventsAndPresent(double present_deadline_seconds);
  // Signals, the window's events and its watch.
  void TakeEvents();
  // Looks at SDL's event sources and notes when.
  void PumpSdlEvents();

  MonotonicClock clock_;
  AudioDevice audio_{speaker()};
  std::unique_ptr<DesktopWindow> window_;
  std::unique_ptr<EventPump> pump_;
  double last_pump_seconds_ = -1;
};

}  // namespace tumbrix::platform
