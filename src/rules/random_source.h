// The random source the rules draw stone colours from, and the program's one generator behind
// it. Both sit with the rules, who own the interface: the generator is arithmetic on a counter
// and needs nothing of the machine, so the platform need not know the rules to provide it, and
// the rules need not know the platform to use it. The shell seeds it from the time of day;
// tests script the interface.
#pragma once

#include <cstdint>

namespace tumbrix {

// Uniform in [0, 1).
class UniformRandom {
 public:
  virtual ~UniformRandom() = default;
  virtual double NextUniform() = 0;
};

// The program's one random generator, uniform in [0, 1).
class RandomGenerator final : public UniformRandom {
 public:
  explicit RandomGenerator(double seed = 0.0) { Seed(seed); }
  void Seed(double seed);
  double NextUniform() override;

 private:
  std::uint64_t state_ = 0;
};

}  // namespace tumbrix
