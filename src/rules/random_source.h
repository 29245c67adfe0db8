// The random source the rules draw stone colours from. The platform implements it with the
// program's one generator; tests script it.
#pragma once

namespace tumbrix {

// Uniform in [0, 1).
class UniformRandom {
 public:
  virtual ~UniformRandom() = default;
  virtual double NextUniform() = 0;
};

}  // namespace tumbrix
