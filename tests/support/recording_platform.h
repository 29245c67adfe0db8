// A platform that records what the view asks of the speaker and the clock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "rules/random_source.h"

namespace tumbrix::testing {

// Equality is exact, durations included, so expected values must be computed the same way as the
// view's.
struct Tone {
  int frequency_hz;
  double duration_ticks;
  bool operator==(const Tone&) const = default;
};

// One entry per request, in order: tones, tunes and pauses all in one log.
struct SoundEvent {
  // Tells which of the other fields counts; the rest keep neutral values.
  enum class Kind { Tone, Tune, Pause } kind;
  Tone tone{};
  std::string tune;
  double pause_seconds = 0;
};

class RecordingPlatform final : public platform::Platform {
 public:
  bool ResetPointer() override { return true; }
  void ShowPointer() override {}
  void HidePointer() override {}
  platform::ButtonPress ReadButtonPress(int) override { return {}; }
  std::string ReadKey() override { return ""; }
  void WaitForInput(double) override {}
  double TimeOfDaySeconds() override { return 0; }
  void Pause(double seconds) override {
    events.push_back({SoundEvent::Kind::Pause, {}, "", seconds});
  }
  void PlayTone(int frequency_hz, double duration_ticks) override {
    events.push_back({SoundEvent::Kind::Tone, {frequency_hz, duration_ticks}, "", 0});
  }
  void PlayTune(std::string_view tune) override {
    events.push_back({SoundEvent::Kind::Tune, {}, std::string(tune), 0});
  }
  void FinishSound() override {}

  // Keeps the order of the tones but drops tunes and pauses; use `events` to check how they
  // interleave.
  std::vector<Tone> Tones() const {
    std::vector<Tone> tones;
    for (const auto& event : events) {
      if (event.kind == SoundEvent::Kind::Tone) tones.push_back(event.tone);
    }
    return tones;
  }

  std::vector<SoundEvent> events;
};

}  // namespace tumbrix::testing
