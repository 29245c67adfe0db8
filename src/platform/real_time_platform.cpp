#include "platform/real_time_platform.h"

#include <algorithm>
#include <cmath>

namespace tumbrix::platform {

long PauseTicks(double seconds) { return std::lround(std::max(0.0, seconds) * kTicksPerSecond); }

RealTimePlatform::RealTimePlatform(int sample_rate_hz, int run_lead_samples)
    : sample_rate_hz_(sample_rate_hz), speaker_(sample_rate_hz, run_lead_samples) {}

bool RealTimePlatform::ResetPointer() {
  input_.pointer.Reset();
  const bool present = PreparePointer();
  ApplyPointerVisibility(false);
  return present;
}

void RealTimePlatform::ShowPointer() {
  input_.pointer.Show();
  // The pointer state decides what is applied: visible() is asked after Show() instead of assuming
  // true.
  ApplyPointerVisibility(input_.pointer.visible());
}

void RealTimePlatform::HidePointer() {
  input_.pointer.Hide();
  ApplyPointerVisibility(false);
}

ButtonPress RealTimePlatform::ReadButtonPress(int button) {
  ServiceBeforeRead();
  return input_.pointer.Take(button);
}

std::string RealTimePlatform::ReadKey() {
  ServiceBeforeRead();
  return input_.keys.Take();
}

void RealTimePlatform::WaitForInput(double max_seconds) {
  WaitUnlessEnded(NowSeconds() + std::max(0.0, max_seconds), true);
}

std::uint64_t RealTimePlatform::CurrentTick() const {
  return static_cast<std::uint64_t>(NowSeconds() * kTicksPerSecond);
}

void RealTimePlatform::Pause(double seconds) {
  ThrowIfEndRequested();
  const long ticks = PauseTicks(seconds);
  if (ticks <= 0) {
    ServiceBeforeRead();
    ThrowIfEndRequested();
    return;
  }
  // n tick changes: the pause ends when tick (now + n) begins.
  const auto target_tick = static_cast<double>(CurrentTick() + static_cast<std::uint64_t>(ticks));
  WaitUnlessEnded(target_tick / kTicksPerSecond, false);
}

void RealTimePlatform::PauseWhileWorking(double seconds, const std::function<bool()>& work_slice) {
  ThrowIfEndRequested();
  const long ticks = PauseTicks(seconds);
  const std::uint64_t target_tick = CurrentTick() + static_cast<std::uint64_t>(std::max(0L, ticks));
  // Asked to end between two slices, the work is left undone.
  while (!work_slice()) {
    YieldBetweenSlices();
    ThrowIfEndRequested();
  }
  if (ticks <= 0) {
    ServiceBeforeRead();
    ThrowIfEndRequested();
    return;
  }
  // The pause ends when tick (start + n) begins, or at once when the work has gone past it.
  WaitUnlessEnded(static_cast<double>(target_tick) / kTicksPerSecond, false);
}

void RealTimePlatform::ServiceSound() {
  const double now = NowSeconds();
  if (!SoundDeviceFeeding(now)) {
    // No sound yet, or none coming: the queue drains on the clock, silently, at the same pace.
    const auto due = static_cast<std::int64_t>(now * sample_rate_hz_);
    // The first silent pass only sets the baseline; later ones skip the difference. At 48000 Hz,
    // passes at 2.00 s and 2.01 s give 96000 and 96480, so 480 samples are skipped.
    if (draining_on_clock_ && due > drained_samples_) speaker_.Skip(due - drained_samples_);
    drained_samples_ = std::max(drained_samples_, due);
    draining_on_clock_ = true;
  } else {
    draining_on_clock_ = false;
  }
  if (!SoundDeviceRunning()) return;
  if (speaker_.Unfinished() > 0 || speaker_.idle_renders() < 2) {
    sound_idle_since_seconds_ = -1;
    return;
  }
  // A negative time means the device is not counted as idle; the rest period runs from the first
  // idle pass.
  if (sound_idle_since_seconds_ < 0) sound_idle_since_seconds_ = now;
  if (now - sound_idle_since_seconds_ >= kSoundIdleRestSeconds) {
    RestSoundDevice();
    sound_idle_since_seconds_ = -1;
  }
}

void RealTimePlatform::StartDrainingOnClock() {
  draining_on_clock_ = true;
  // Taking the baseline here lets the next ServiceSound skip the time since this call.
  drained_samples_ = static_cast<std::int64_t>(NowSeconds() * sample_rate_hz_);
}

bool RealTimePlatform::DrainingTonesWait() const {
  return draining_on_clock_ && speaker_.Unfinished() > 0;
}

void RealTimePlatform::WaitUnlessEnded(double deadline_seconds, bool until_input) {
  ThrowIfEndRequested();
  WaitUntil(deadline_seconds, until_input);
  ThrowIfEndRequested();
}

void RealTimePlatform::ThrowIfEndRequested() const {
  if (end_requested()) throw EndRequested();
}

void RealTimePlatform::QueueTone(const Tone& tone) {
  ThrowIfEndRequested();
  ServiceSound();
  while (!speaker_.TryPush(tone))
    WaitUnlessEnded(NowSeconds() + kSoundPollSeconds, false);  // 32 tones wait: until one is done
  ToneQueued(tone);
}

void RealTimePlatform::WaitForQueuedTones() {
  ThrowIfEndRequested();
  while (speaker_.Unfinished() > 0) WaitUnlessEnded(NowSeconds() + kSoundPollSeconds, false);
}

void RealTimePlatform::PlayTone(int frequency_hz, double duration_ticks) {
  QueueTone({static_cast<double>(std::max(0, frequency_hz)), ToneUnits(duration_ticks)});
  ServiceAfterTone();
}

void RealTimePlatform::PlayTune(std::string_view tune) {
  for (const Tone& tone : ParseTune(tune)) QueueTone(tone);
  // Unlike PlayTone, which returns once its tone is queued, a tune holds the caller until the
  // queue has emptied.
  WaitForQueuedTones();
}

void RealTimePlatform::FinishSound() {
  WaitForQueuedTones();
  // The device still holds its last buffers: let them play out.
  const double backlog_seconds = SoundDeviceBacklogSeconds();
  if (backlog_seconds > 0) WaitUnlessEnded(NowSeconds() + backlog_seconds, false);
}

}  // namespace tumbrix::platform
