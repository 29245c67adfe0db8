// The judge must be right before it can judge: its move against the game's own rule examples,
// seen from the mover, and its solver against plain exhaustive minimax.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "exact_solver.h"
#include "judge_board.h"

namespace judge {
namespace {

// Places: the mover's pits 0-5 (5 next to its store), its store 6, the opponent's pits 7-12,
// the opponent's store 13. The mover's pit j faces place 12 - j.
struct SowCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  Position before;
  // Index of the pit sown, 0 to 5, always in the mover's own row.
  int pit;
  // The board after the move, still seen from the side that moved, even when the turn passes to
  // the other side.
  Position after;
  // Can be true together with game_over: a last stone in the store earns another move even when
  // that stone was the last in the row.
  bool mover_again;
  bool captured;
  bool game_over;
};

void PrintTo(const SowCase& c, std::ostream* out) { *out << c.name; }

// Holds no state of its own; it only ties the SowCase parameter to the test body below.
class SowTest : public testing::TestWithParam<SowCase> {};

// Sows the pit once on the position before and compares the whole board and the three flags, so a
// wrong sweep or a missed capture shows even where the flags agree.
TEST_P(SowTest, MatchesTheRules) {
  const SowCase& c = GetParam();
  const MoveResult result = Sow(c.before, c.pit);
  EXPECT_EQ(result.after, c.after);
  EXPECT_EQ(result.mover_again, c.mover_again);
  EXPECT_EQ(result.captured, c.captured);
  EXPECT_EQ(result.game_over, c.game_over);
  // No move may create or lose stones. The pit total leaves out the stores, so both are added on
  // each side; this also catches a case whose expected board was written with the wrong total.
  EXPECT_EQ(PitStones(result.after) + result.after[6] + result.after[13],
            PitStones(c.before) + c.before[6] + c.before[13]);
}

// The thirteen-stone case shows the order of events. From pit 2 the stones go to 3, 4, 5, the
// store, 7 to 12, then 0, 1 and back to 2, which was emptied first. Place 10 faces pit 2 and has
// just grown from 1 to 2, so the capture takes 2 + 1 stones and the store ends at 1 + 3 = 4. In
// the last case a capture of 1 + 1 lifts the store from 5 to 7, and the sweep of the remaining 4
// makes it 11.
INSTANTIATE_TEST_SUITE_P(RuleExamples, SowTest,
                         testing::Values(SowCase{"one_stone_next_to_the_store_moves_again",
                                                 {7, 7, 7, 7, 7, 1, 0, 1, 1, 1, 1, 1, 1, 0},
                                                 5,
                                                 {7, 7, 7, 7, 7, 0, 1, 1, 1, 1, 1, 1, 1, 0},
                                                 true,
                                                 false,
                                                 false},
                                         SowCase{"three_stones_reach_the_opponents_first_pit",
                                                 {7, 7, 7, 7, 3, 7, 0, 1, 1, 1, 1, 1, 1, 0},
                                                 4,
                                                 {7, 7, 7, 7, 0, 8, 1, 2, 1, 1, 1, 1, 1, 0},
                                                 false,
                                                 false,
                                                 false},
                                         SowCase{"the_opponents_store_is_passed_over",
                                                 {1, 1, 1, 1, 1, 9, 0, 1, 1, 1, 1, 1, 1, 5},
                                                 5,
                                                 {2, 2, 1, 1, 1, 0, 1, 2, 2, 2, 2, 2, 2, 5},
                                                 false,
                                                 false,
                                                 false},
                                         SowCase{"capture_takes_the_facing_pit_and_the_last_stone",
                                                 {7, 2, 7, 0, 7, 7, 0, 7, 7, 5, 7, 7, 7, 0},
                                                 1,
                                                 {7, 0, 8, 0, 7, 7, 6, 7, 7, 0, 7, 7, 7, 0},
                                                 false,
                                                 true,
                                                 false},
                                         SowCase{"no_capture_facing_an_empty_pit",
                                                 {7, 2, 7, 0, 7, 7, 0, 7, 7, 0, 7, 7, 7, 0},
                                                 1,
                                                 {7, 0, 8, 1, 7, 7, 0, 7, 7, 0, 7, 7, 7, 0},
                                                 false,
                                                 false,
                                                 false},
                                         SowCase{"no_capture_in_the_opponents_empty_pit",
                                                 {7, 7, 7, 7, 7, 3, 0, 1, 0, 1, 1, 1, 1, 0},
                                                 5,
                                                 {7, 7, 7, 7, 7, 0, 1, 2, 1, 1, 1, 1, 1, 0},
                                                 false,
                                                 false,
                                                 false},
                                         SowCase{"no_capture_where_stones_lay",
                                                 {7, 2, 7, 1, 7, 7, 0, 7, 7, 5, 7, 7, 7, 0},
                                                 1,
                                                 {7, 0, 8, 2, 7, 7, 0, 7, 7, 5, 7, 7, 7, 0},
                                                 false,
                                                 false,
                                                 false},
                                         SowCase{"thirteen_stones_come_back_and_capture",
                                                 {1, 1, 13, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0},
                                                 2,
                                                 {2, 2, 0, 2, 2, 2, 4, 2, 2, 2, 0, 2, 2, 0},
                                                 false,
                                                 true,
                                                 false},
                                         SowCase{"extra_move_with_the_last_stone_ends_the_game",
                                                 {0, 0, 0, 0, 0, 1, 10, 1, 2, 0, 0, 0, 3, 4},
                                                 5,
                                                 {0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 10},
                                                 true,
                                                 false,
                                                 true},
                                         SowCase{
                                             "emptied_opponent_row_sweeps_the_movers_stones_home",
                                             {3, 0, 1, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 7},
                                             2,
                                             {0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 7},
                                             false,
                                             true,
                                             true}),
                         [](const testing::TestParamInfo<SowCase>& case_info) {
                           // Without this function GoogleTest would number the cases instead of
                           // naming them in its output.
                           return std::string(case_info.param.name);
                         });

// Perfect play by brute force: every move, every reply, to the end. Only what is still to be
// won is remembered, by the twelve pits, so that larger positions stay within a test's time.
int PlainMinimax(const Position& position, std::map<Position, int>& rest_by_pits) {
  // Stones already in the stores only shift the final difference by a fixed amount and never
  // change which move is best. With both stores cleared, positions with the same pits share one
  // entry, and the real difference is added back on return.
  Position pits = position;
  pits[kMoverStore] = 0;
  pits[kOpponentStore] = 0;
  const auto known = rest_by_pits.find(pits);
  if (known != rest_by_pits.end()) return StoreDifference(position) + known->second;
  // Lower than any reachable difference, so the first legal move replaces it. The mover must have
  // a stone in its row, otherwise this number itself would be returned and remembered.
  int best = -1000;
  for (int pit = 0; pit < kPits; ++pit) {
    if (!IsLegalMove(pits, pit)) continue;
    // Sown from cleared stores, so the stores in the result hold just what this move gained, and
    // the recursive call adds that to what follows.
    const MoveResult result = Sow(pits, pit);
    int value;
    // Tested before mover_again, because a move can set both flags, and then nothing is left to
    // play.
    if (result.game_over) {
      value = StoreDifference(result.after);
    } else if (result.mover_again) {
      // The same side moves again, so the board is not turned and the sign stays.
      value = PlainMinimax(result.after, rest_by_pits);
    } else {
      // The opponent is now to move: the board is turned to its view, and its best result is the
      // mover's loss. If the opponent can still come out 3 ahead, this move is worth -3.
      value = -PlainMinimax(Flipped(result.after), rest_by_pits);
    }
    best = std::max(best, value);
  }
  rest_by_pits[pits] = best;
  return StoreDifference(position) + best;
}

// Scatters the stones one by one over the twelve pits and gives each store 0 to 11. The result can
// hold one stone more than asked for, when a row that came out empty is given one.
Position RandomPosition(std::mt19937& random, int pit_stones) {
  Position position{};
  std::uniform_int_distribution<int> place(0, 11);
  for (int s = 0; s < pit_stones; ++s) {
    const int p = place(random);
    // Skips the mover's store at 6: draws 0 to 5 stay as they are, and 6 to 11 become the
    // opponent's pits 7 to 12.
    ++position[p < 6 ? p : p + 1];
  }
  position[kMoverStore] = place(random);
  position[kOpponentStore] = place(random);
  // Both rows need stones, or the game would be over.
  if (PitStones(position) ==
      position[0] + position[1] + position[2] + position[3] + position[4] + position[5]) {
    ++position[7];
  }
  // The opposite case, with every stone in the opponent's row. For one stone or more, at most one
  // of the two repairs applies.
  if (position[0] + position[1] + position[2] + position[3] + position[4] + position[5] == 0) {
    ++position[5];
  }
  return position;
}

// Compares value, outcome and the worth of each legal move with brute force. Both solvers serve
// all the rounds, so anything one keeps between calls is put to the test as well.
TEST(ExactSolver, AgreesWithPlainMinimaxOnSmallPositions) {
  // A table of up to 4 stones, so that the search itself does most of the work above it, and
  // one of 9, which alone answers most of these.
  const EndgameTable small_table(4, 2, "");
  const EndgameTable larger_table(9, 2, "");
  ExactSolver searching(small_table, 16);
  ExactSolver from_table(larger_table, 16);
  std::mt19937 random(20);
  // Shared by all rounds, which is sound because an entry depends on the pits alone, not on the
  // stores of the position that first filled it.
  std::map<Position, int> rest_by_pits;
  int checked = 0;
  int nonzero = 0;
  for (int round = 0; round < 150; ++round) {
    // Cycles through 6, 7, 8, 9 and 10 stones, 30 rounds of each. Those of 10, or 11 after a
    // repair, start above even the larger table.
    const Position position = RandomPosition(random, 6 + round % 5);
    const int expected = PlainMinimax(position, rest_by_pits);
    ASSERT_EQ(searching.Value(position), expected) << FormatLine(position);
    ASSERT_EQ(from_table.Value(position), expected) << FormatLine(position);
    // Reduces a difference to 1, 0 or -1: for -3 it is 0 - 1 = -1.
    const int sign = (expected > 0) - (expected < 0);
    ASSERT_EQ(searching.Outcome(position), sign) << FormatLine(position);
    for (int pit = 0; pit < kPits; ++pit) {
      if (!IsLegalMove(position, pit)) continue;
      const MoveResult result = Sow(position, pit);
      // The same three cases as in PlainMinimax, but sown from the real stores, so the result is
      // the final difference for the side that makes this move.
      const int after = result.game_over     ? StoreDifference(result.after)
                        : result.mover_again ? PlainMinimax(result.after, rest_by_pits)
                                             : -PlainMinimax(Flipped(result.after), rest_by_pits);
      ASSERT_EQ(searching.ValueAfterMove(position, pit), after) << FormatLine(position);
      ASSERT_EQ(searching.OutcomeAfterMove(position, pit), (after > 0) - (after < 0));
    }
    ++checked;
    // Counts positions where further play still changes the store difference; where it does not, a
    // solver that merely read the stores would agree too.
    nonzero += expected - StoreDifference(position) != 0 ? 1 : 0;
  }
  EXPECT_EQ(checked, 150);
  // The positions must leave something to win, or the comparison proves little.
  EXPECT_GT(nonzero, 75);
}

TEST(Board, LinesReadBackAsWritten) {
  // Every place holds a different number, so two places swapped in writing or reading would show,
  // and some have two digits.
  const Position position = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  EXPECT_EQ(ParseLine(FormatLine(position)), position);
  // A line must hold exactly fourteen numbers: too few, a word in place of one, or one too many
  // gives an empty result.
  EXPECT_FALSE(ParseLine("1 2 3"));
  EXPECT_FALSE(ParseLine("1 2 3 4 5 6 7 8 9 10 11 12 13 x"));
  EXPECT_FALSE(ParseLine("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"));
}

}  // namespace
}  // namespace judge
