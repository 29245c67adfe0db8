// The look-ahead itself: its table keeps both entries of a bucket, it stops at exactly its
// budget, its values at the depth limit are the tests' own look-ahead's, and a search cut short
// by its budget answers with what its last whole iteration found.
#include "opponent/search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "opponent/move_choice.h"
#include "opponent/search_board.h"
#include "reference_search.h"
#include "support/case_name.h"
#include "support/seeded_play.h"

namespace tumbrix {
namespace {

using search::Position;
using search::Search;
using search::SearchLimits;
using search::TranspositionTable;
using testing::SeededDraws;

// A position of `pit_stones` stones scattered over both rows (the mover has at least one) and
// stores of up to 9.
Position RandomPosition(SeededDraws& random, int pit_stones) {
  Position position;
  for (int stone = 0; stone < pit_stones; ++stone) {
    int k = random.Below(12);
    if (k >= search::kPitsPerSide) ++k;
    ++position.counts[k];
  }
  if (position.counts[random.Below(6)] == 0) ++position.counts[random.Below(6)];
  int mover = 0;
  for (int pit = 0; pit < search::kPitsPerSide; ++pit) mover += position.counts[pit];
  if (mover == 0) ++position.counts[0];
  position.counts[search::kMoverStore] = static_cast<std::uint8_t>(random.Below(10));
  position.counts[search::kOpponentStore] = static_cast<std::uint8_t>(random.Below(10));
  return position;
}

std::string Describe(const Position& position) {
  std::string text;
  for (const std::uint8_t count : position.counts) text += std::to_string(count) + ' ';
  return text;
}

// ---------------------------------------------------------------------------------------------

// Hashes by bucket and check: in a table of 16 entries the bucket is the hash's bits 1-3.
constexpr std::uint64_t HashOf(std::uint64_t bucket, std::uint64_t check) {
  return check << 32 | bucket << 1;
}

struct Kept {
  std::uint64_t hash;
  int depth;
  int value;
};

struct TableCase {
  const char* name;
  std::vector<Kept> kept;  // in this order
  // What each hash finds afterwards: a value, or nothing.
  std::vector<std::pair<std::uint64_t, std::optional<int>>> found;
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

class TableKeeping : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableKeeping, FindsWhatItKept) {
  TranspositionTable table(4);
  for (const Kept& kept : GetParam().kept) {
    TranspositionTable::Entry entry;
    entry.depth = static_cast<std::uint8_t>(kept.depth);
    entry.value = static_cast<std::int16_t>(kept.value);
    table.Keep(kept.hash, entry);
  }
  for (const auto& [hash, value] : GetParam().found) {
    const TranspositionTable::Entry* entry = table.Find(hash);
    SCOPED_TRACE("hash " + std::to_string(hash));
    ASSERT_EQ(entry != nullptr, value.has_value());
    if (entry) {
      EXPECT_EQ(entry->value, *value);
    }
  }
}

constexpr std::uint64_t kA = HashOf(3, 11);
constexpr std::uint64_t kB = HashOf(3, 12);
constexpr std::uint64_t kC = HashOf(3, 13);
constexpr std::uint64_t kD = HashOf(3, 14);
constexpr std::uint64_t kElsewhere = HashOf(5, 11);

INSTANTIATE_TEST_SUITE_P(
    Cases, TableKeeping,
    ::testing::Values(
        TableCase{"NothingKeptFindsNothing", {}, {{kA, std::nullopt}}},
        TableCase{"BothEntriesOfABucket", {{kA, 5, 1}, {kB, 3, 2}}, {{kA, 1}, {kB, 2}}},
        TableCase{"AsDeepTakesTheFirst", {{kA, 3, 1}, {kB, 3, 2}}, {{kA, std::nullopt}, {kB, 2}}},
        TableCase{"TheDeeperStaysTheLatestTakesTheSecond",
                  {{kA, 5, 1}, {kB, 3, 2}, {kC, 2, 3}},
                  {{kA, 1}, {kB, std::nullopt}, {kC, 3}}},
        TableCase{"ADeeperOneTakesTheFirst",
                  {{kA, 5, 1}, {kB, 3, 2}, {kD, 6, 4}},
                  {{kA, std::nullopt}, {kB, 2}, {kD, 4}}},
        TableCase{"APositionKeptAgainReplacesItself", {{kA, 5, 1}, {kA, 2, 7}}, {{kA, 7}}},
        TableCase{"OtherBucketsAreApart",
                  {{kA, 5, 1}, {kB, 3, 2}, {kElsewhere, 1, 9}},
                  {{kA, 1}, {kB, 2}, {kElsewhere, 9}, {HashOf(5, 12), std::nullopt}}}),
    testing::CaseName());

TEST(TableKeeping, NoTableKeepsNothing) {
  TranspositionTable table(0);
  EXPECT_TRUE(table.empty());
  table.Keep(kA, {.depth = 3});
  EXPECT_EQ(table.Find(kA), nullptr);
}

// ---------------------------------------------------------------------------------------------

// strong's own search, but for its budget.
SearchLimits StrongWithBudget(std::uint64_t node_budget) {
  SearchLimits limits = LevelSearchLimits(ComputerLevel::kStrong);
  limits.node_budget = node_budget;
  return limits;
}

TEST(SearchBudget, StrongStopsAtExactlyItsBudgetHoweverSliced) {
  SeededDraws random{21};
  for (const std::uint64_t budget : {1u, 2u, 7u, 500u, 4321u, 30001u}) {
    const Position root = RandomPosition(random, 30 + random.Below(30));
    SCOPED_TRACE(Describe(root) + "budget " + std::to_string(budget));
    Search whole(root, StrongWithBudget(budget));
    whole.RunToEnd();
    ASSERT_TRUE(whole.done());
    EXPECT_FALSE(whole.exact()) << "a position this large needs more than the budget";
    EXPECT_EQ(whole.nodes(), budget);
    EXPECT_GE(whole.best_pit(), 0);
    EXPECT_NE(root.counts[static_cast<std::size_t>(whole.best_pit())], 0);
    for (const std::uint64_t slice : {std::uint64_t{1}, kThinkingSliceNodes}) {
      Search sliced(root, StrongWithBudget(budget));
      while (!sliced.RunSlice(slice)) {
      }
      EXPECT_EQ(sliced.nodes(), budget);
      EXPECT_EQ(sliced.best_pit(), whole.best_pit());
    }
  }
}

// Endgames, where many of the positions visited are ends of the game: every budget, wherever
// it falls, is kept to the position.
TEST(SearchBudget, StrongStopsAtExactlyItsBudgetInEndgames) {
  SeededDraws random{22};
  int cut = 0;
  for (int round = 0; round < 2; ++round) {
    const Position root = RandomPosition(random, 9 + random.Below(4));
    for (std::uint64_t budget = 1; budget <= 120; ++budget) {
      Search search(root, StrongWithBudget(budget));
      search.RunToEnd();
      if (search.exact()) {
        EXPECT_LE(search.nodes(), budget);
      } else {
        EXPECT_EQ(search.nodes(), budget) << Describe(root);
        ++cut;
      }
    }
  }
  EXPECT_GE(cut, 80);
}

// ---------------------------------------------------------------------------------------------

struct HorizonCase {
  const char* name;
  int pit_stone_weight;
};

void PrintTo(const HorizonCase& c, std::ostream* out) { *out << c.name; }

class SearchAtItsDepthLimit : public ::testing::TestWithParam<HorizonCase> {};

// Without a table, whose entries carry values from other depths, the search's value at a
// depth is exactly the look-ahead's, and so is its move wherever one move alone is best.
TEST_P(SearchAtItsDepthLimit, AgreesWithTheLookAhead) {
  const int weight = GetParam().pit_stone_weight;
  SeededDraws random{static_cast<double>(31 + weight)};
  int moves_checked = 0;
  for (int round = 0; round < 12; ++round) {
    const Position root = RandomPosition(random, 14 + random.Below(40));
    for (int depth = 1; depth <= 4; ++depth) {
      SCOPED_TRACE(Describe(root) + "depth " + std::to_string(depth));
      Search search(root, {.max_depth = depth,
                           .node_budget = std::uint64_t{1} << 40,
                           .table_bits = 0,
                           .pit_stone_weight = weight});
      search.RunToEnd();
      const int expected = testing::LookAheadValue(root, depth, weight);
      EXPECT_EQ(search.value(), expected / 4);
      const std::vector<int> best = testing::LookAheadBestPits(root, depth, weight);
      if (best.size() == 1) {
        EXPECT_EQ(search.best_pit(), best[0]);
        ++moves_checked;
      }
    }
  }
  EXPECT_GE(moves_checked, 24);
}

INSTANTIATE_TEST_SUITE_P(
    Weights, SearchAtItsDepthLimit,
    ::testing::Values(HorizonCase{"StoresAlone", 0},
                      HorizonCase{"StrongsPitStones",
                                  LevelSearchLimits(ComputerLevel::kStrong).pit_stone_weight}),
    testing::CaseName());

// A budget that ends the search within an iteration: the answer is the last whole iteration's
// value, and its move or one that has proved better one move deeper.
TEST(SearchBudget, ACutShortSearchAnswersWithItsLastWholeIteration) {
  const int weight = LevelSearchLimits(ComputerLevel::kStrong).pit_stone_weight;
  const auto limits = [&](int max_depth, std::uint64_t budget) {
    return SearchLimits{
        .max_depth = max_depth, .node_budget = budget, .table_bits = 0, .pit_stone_weight = weight};
  };
  // The positions searched to the end of iteration `depth`.
  const auto nodes_through = [&](const Position& root, int depth) {
    Search search(root, limits(depth, std::uint64_t{1} << 40));
    search.RunToEnd();
    return search.nodes();
  };
  SeededDraws random{41};
  int answered_by_the_deeper_look = 0;
  for (int round = 0; round < 24; ++round) {
    const Position root = RandomPosition(random, 20 + random.Below(30));
    for (int depth = 1; depth <= 3; ++depth) {
      const std::uint64_t whole = nodes_through(root, depth);
      const std::uint64_t next = nodes_through(root, depth + 1);
      const int value = testing::LookAheadValue(root, depth, weight);
      const std::vector<int> best = testing::LookAheadBestPits(root, depth, weight);
      for (const std::uint64_t budget : {whole + 1, (whole + next) / 2, next - 1}) {
        SCOPED_TRACE(Describe(root) + "budget " + std::to_string(budget));
        Search search(root, limits(200, budget));
        search.RunToEnd();
        ASSERT_EQ(search.nodes(), budget);
        ASSERT_EQ(search.completed_depth(), depth);
        EXPECT_EQ(search.value(), value / 4);
        if (best.size() != 1 || search.best_pit() == best[0]) continue;
        ++answered_by_the_deeper_look;
        EXPECT_GT(testing::LookAheadMoveValue(root, search.best_pit(), depth + 1, weight),
                  testing::LookAheadMoveValue(root, best[0], depth + 1, weight));
      }
    }
  }
  EXPECT_GE(answered_by_the_deeper_look, 3);
}

}  // namespace
}  // namespace tumbrix
