// The soak, short: whole programs played with random presses, keys and control changes, each
// pass checked. Its long run is bench/soak.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "session.h"
#include "support/soak.h"

namespace tumbrix::testing {
namespace {

constexpr std::uint64_t kGamesPerSeed = 8;
// A soak that stops finishing games is itself a fault; this many passes is far beyond need.
constexpr std::uint64_t kPassLimit = 100000;

class SoakTest : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  ProgramFolder folder;
};

TEST_P(SoakTest, StonesAreOnlyEverMovedAndEveryGameEnds) {
  folder.CopyDefaultPicture();
  const SoakReport report = RunSoak(GetParam(), [](const SoakReport& so_far) {
    return so_far.games_finished < kGamesPerSeed && so_far.passes < kPassLimit;
  });
  EXPECT_EQ(report.fault, "");
  EXPECT_EQ(report.games_finished, kGamesPerSeed) << report.passes << " passes";
  EXPECT_GE(report.games_started, report.games_finished);
  EXPECT_GT(report.moves, 10 * report.games_finished) << "a game takes more than ten moves";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakTest, ::testing::Values(1u, 2u, 3u),
                         [](const ::testing::TestParamInfo<std::uint64_t>& case_info) {
                           return "Seed" + std::to_string(case_info.param);
                         });

}  // namespace
}  // namespace tumbrix::testing
