// The program's random generator.
#include <gtest/gtest.h>

#include "rules/random_source.h"

namespace tumbrix {
namespace {

TEST(RandomGeneratorTest, UniformInTheUnitIntervalAndReproducibleFromItsSeed) {
  // The seeds differ only in their fraction, so c shows that the fraction counts.
  RandomGenerator a(43200.25), b(43200.25), c(43200.5);
  int buckets[10] = {};
  bool differs = false;
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    double value = a.NextUniform();
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
    ASSERT_EQ(value, b.NextUniform());
    differs |= value != c.NextUniform();
    // The bounds asserted above keep the index within 0 to 9.
    ++buckets[static_cast<int>(value * 10)];
  }
  EXPECT_TRUE(differs);
  // Each bucket should get 10,000 draws, give or take 1,000.
  for (int count : buckets) EXPECT_NEAR(count, kDraws / 10, kDraws / 100);
  a.Seed(43200.25);
  RandomGenerator fresh(43200.25);
  EXPECT_EQ(a.NextUniform(), fresh.NextUniform());
}

}  // namespace
}  // namespace tumbrix
