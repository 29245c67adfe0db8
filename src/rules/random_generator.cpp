// The program's random generator: SplitMix64, whose whole state is one 64-bit counter.
#include <cstring>

#include "rules/random_source.h"

namespace tumbrix {

void RandomGenerator::Seed(double seed) {
  // The time of day differs in its fraction from run to run: every bit of the seed counts.
  // Copied rather than bit_cast: not every standard library has bit_cast yet.
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof seed);
  std::memcpy(&bits, &seed, sizeof bits);
  state_ = bits ^ 0x6A09E667F3BCC908ull;
}

double RandomGenerator::NextUniform() {
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits: exactly representable, so the result stays below 1.
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace tumbrix
