// Platform-internal: what every backend that runs in real time shares, written once. The input
// state, the tick clock with Pause, and the tone queue with its silent draining and idle rest
// live here; a backend supplies its machine through the hooks below: its clock, its way of
// waiting, its events, its pointer and its sound device. The game includes platform.h only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/input_state.h"
#include "platform/platform.h"
#include "platform/speaker.h"

namespace tumbrix::platform {

// A pause of `seconds` waits for this many tick changes: rounded, none for a pause under half a
// tick.
long PauseTicks(double seconds);

class RealTimePlatform : public Platform {
 public:
  bool ResetPointer() final;
  void ShowPointer() final;
  void HidePointer() final;
  ButtonPress ReadButtonPress(int button) final;
  std::string ReadKey() final;
  void WaitForInput(double max_seconds) override;

  void Pause(double seconds) final;
  void PauseWhileWorking(double seconds, const std::function<bool()>& work_slice) final;

  void PlayTone(int frequency_hz, double duration_ticks) final;
  void PlayTune(std::string_view tune) final;
  void FinishSound() final;

 protected:
  // While a full queue or a silent drain is waited for, the clock is looked at this often.
  static constexpr double kSoundPollSeconds = 0.002;
  // A sound device idle this long is put to rest: even paused, it would go on waking up.
  static constexpr double kSoundIdleRestSeconds = 2.0;

  RealTimePlatform(int sample_rate_hz, int run_lead_samples);

  // The machine's monotonic clock, in seconds from any fixed start.
  virtual double NowSeconds() const = 0;
  // Sleeps until `deadline_seconds` or, with `until_input`, the first input, doing the
  // backend's servicing on the way; returns early once the end is asked for.
  virtual void WaitUntil(double deadline_seconds, bool until_input) = 0;
  // Before a read or a pause of no ticks: what has arrived is handled, what was drawn shown as
  // the backend shows it, the sound serviced.
  virtual void ServiceBeforeRead() = 0;
  // Between two slices of work in a pause: what has arrived is handled, what was drawn shown,
  // and the machine given back its turn, however briefly.
  virtual void YieldBetweenSlices() { ServiceBeforeRead(); }
  // After a tone is queued: what has arrived is handled and the sound serviced; nothing is
  // shown, what was drawn shows in the wait that follows, within its time.
  virtual void ServiceAfterTone() = 0;

  // The pointer reset: whether the machine has a pointer at all.
  virtual bool PreparePointer() = 0;
  virtual void ApplyPointerVisibility(bool visible) = 0;

  // Whether a sound device takes the tones now; where none does they drain on the clock.
  virtual bool SoundDeviceFeeding(double now_seconds) = 0;
  // Whether the device is running, and so may be put to rest once idle.
  virtual bool SoundDeviceRunning() = 0;
  virtual void RestSoundDevice() = 0;
  // A tone has entered the queue: the device may need opening or waking.
  virtual void ToneQueued(const Tone& tone) = 0;
  // What the device still holds once the queue is empty, in seconds of sound.
  virtual double SoundDeviceBacklogSeconds() = 0;

  // Drains the silent queue on the clock and rests an idle device; part of every service.
  void ServiceSound();
  // From now until the device feeds again, the tones drain on the clock.
  void StartDrainingOnClock();
  // Whether a waiting backend must come back within kSoundPollSeconds to drain the tones.
  bool DrainingTonesWait() const;
  bool draining_on_clock() const { return draining_on_clock_; }
  // The program was asked to end: the backend has closed the keyboard.
  bool end_requested() const { return input_.keys.closed(); }
  SpeakerQueue& speaker() { return speaker_; }

  InputState input_;

 private:
  // The timer tick the clock is in: pauses count tick changes.
  std::uint64_t CurrentTick() const;
  // WaitUntil, then EndRequested if the end was asked for before or meanwhile.
  void WaitUnlessEnded(double deadline_seconds, bool until_input);
  void ThrowIfEndRequested() const;
  void QueueTone(const Tone& tone);
  void WaitForQueuedTones();

  int sample_rate_hz_;
  SpeakerQueue speaker_;
  bool draining_on_clock_ = false;
  std::int64_t drained_samples_ = 0;
  double sound_idle_since_seconds_ = -1;
};

}  // namespace tumbrix::platform
