// Draws for tests that play many positions the same on every run: the game's own generator
// with a fixed seed.
#pragma once

#include "rules/random_source.h"

namespace tumbrix::testing {

class SeededDraws {
 public:
  explicit SeededDraws(double seed) : generator_(seed) {}
  // 0 to n - 1.
  int Below(int n) { return static_cast<int>(generator_.NextUniform() * n); }

 private:
  RandomGenerator generator_;
};

}  // namespace tumbrix::testing
