// Random generators for tests: one that hands out a script of numbers, one that repeats its
// numbers, one seeded and reproducible for long runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "rules/random_source.h"
#include "support/recording_presentation.h"

namespace tumbrix::testing {

// The number in [0, 1) whose integer part of 4u is `colour`.
constexpr double ColourDraw(int colour) { return (colour + 0.5) / 4.0; }
// The number in [0, 1) whose integer part of 7u is `r`.
constexpr double RotationDraw(int r) { return (r + 0.5) / 7.0; }

// Hands out its numbers in order. Running out fails the test, unless a fallback is set.
class ScriptedRandom : public UniformRandom {
 public:
  ScriptedRandom() = default;
  ScriptedRandom(std::initializer_list<double> script) : script_(script) {}

  void Append(std::initializer_list<double> numbers);
  void Append(double number) { script_.push_back(number); }
  // Once the script is used up, every draw returns `number`.
  void SetFallback(double number) { fallback_ = number; }
  // Notes every draw in the recorder's log.
  void LogDrawsTo(RecordingPresentation* recorder) { recorder_ = recorder; }

  double NextUniform() override;

  std::size_t draws() const { return draws_; }
  std::size_t remaining() const { return script_.size() - next_; }

 private:
  std::vector<double> script_;
  std::size_t next_ = 0;
  std::size_t draws_ = 0;
  std::optional<double> fallback_;
  RecordingPresentation* recorder_ = nullptr;
};

// Hands out the numbers it was given, over and over.
class CyclingRandom final : public UniformRandom {
 public:
  explicit CyclingRandom(std::vector<double> values = {0.5}) : values_(std::move(values)) {}
  double NextUniform() override {
    const double value = values_[next_ % values_.size()];
    ++next_;
    return value;
  }
  std::size_t draws() const { return next_; }

 private:
  std::vector<double> values_;
  std::size_t next_ = 0;
};

// The program's own generator with a fixed seed, for runs of many games.
class SeededRandom : public UniformRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : generator_(static_cast<double>(seed)) {}
  double NextUniform() override { return generator_.NextUniform(); }
  // An integer uniform in [0, bound).
  int Below(int bound) { return static_cast<int>(NextUniform() * bound); }

 private:
  RandomGenerator generator_;
};

}  // namespace tumbrix::testing
