// For tests that play many positions quickly and the same on every run: a small generator of
// the tests' own, and a presentation that draws nothing and waits for nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/presentation.h"

namespace tumbrix::testing {

// SplitMix64: the same numbers on every machine and standard library.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

// A game played at full speed: no drawing, no sound, no pause.
class SilentPresentation final : public Presentation {
 public:
  void DrawEmptyPosition(PositionIndex) override {}
  void DrawStone(PositionIndex, StoneColour) override {}
  void PlayPickUpSweep() override {}
  void HighlightPosition(PositionIndex, bool) override {}
  void ShowMessages(MessagePanel& panel) override { panel = {}; }
  void Pause(double) override {}
  void PlayTune(std::string_view) override {}
};

}  // namespace tumbrix::testing
