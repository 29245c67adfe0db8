// The searching levels: a legal pit in every position, the exact best move in small endgames
// (by an exhaustive search of the test's own over the rules' PlayMove), and the same move for
// the same position whatever came before and however the work is sliced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "opponent/move_choice.h"
#include "opponent/search.h"
#include "opponent/search_board.h"
#include "reference_search.h"
#include "rules/rules.h"
#include "support/seeded_play.h"
#include "support/test_game.h"

namespace tumbrix {
namespace {

using testing::RequestKind;
using testing::SeededDraws;
using testing::Stones;
using testing::TestGame;

// Budgets small enough for a Debug build under sanitizers; the level's own is the bench's.
constexpr std::uint64_t kTestBudget = 5000;

// A board with `pit_stones` stones scattered over the pits, stores as given; side 0 has one.
Board RandomBoard(SeededDraws& random, int pit_stones, int store0, int store7) {
  Board board;
  for (int stone = 0; stone < pit_stones; ++stone) {
    int pit = 1 + random.Below(12);
    if (pit >= 7) ++pit;
    board[pit] += '\0';
  }
  if (SideHasStones(board, 0) == 0) board[1 + random.Below(6)] += '\0';
  board[0] = Stones(store0);
  board[7] = Stones(store7);
  return board;
}

// The value for side `mover` under best play from both sides: its store less the other's at the
// end, by trying every line of play with the rules' own PlayMove.
int Minimax(GameContext& game, Side mover) {
  // Every line is played to its end, with no depth limit and no table of known positions, so the
  // cost grows steeply with the stones; the callers keep to a handful.
  const GameState saved = game.state;
  int best = -1000;
  // Side 0 owns pits 1 to 6 and side 1 pits 8 to 13.
  for (int pit = 7 * mover + 1; pit <= 7 * mover + 6; ++pit) {
    if (saved.board[pit].empty()) continue;
    // PlayMove changes the state in place, so each pit is tried from the saved position, and the
    // flag below has to be set again after the copy.
    game.state = saved;
    game.state.computer_in_game = 1;
    PlayMove(game, static_cast<PositionIndex>(pit));
    const Board& board = game.state.board;
    int value = 0;
    // The game counts as over once both rows are empty; stores of 20 and 15 are then worth 5 to
    // the owner of the 20.
    if (SideHasStones(board, 0) == 0 && SideHasStones(board, 1) == 0) {
      value = static_cast<int>(board[StoreOf(mover)].size()) -
              static_cast<int>(board[StoreOf(static_cast<Side>(1 - mover))].size());
    } else {
      const Side next = game.state.turn == 1 ? 1 : 0;
      // The sign turns only when the turn passes. After a move that lets the mover play again the
      // value is already the mover's own; otherwise 3 for the other side counts as -3 here.
      value = next == mover ? Minimax(game, mover) : -Minimax(game, next);
    }
    best = std::max(best, value);
  }
  // The caller's loop, one level up, still reads the position it passed in.
  game.state = saved;
  return best;
}

// The value of side 0 playing `pit` first.
int ValueOfMove(GameContext& game, PositionIndex pit) {
  const GameState saved = game.state;
  game.state.computer_in_game = 1;
  PlayMove(game, pit);
  const Board& board = game.state.board;
  int value = 0;
  if (SideHasStones(board, 0) == 0 && SideHasStones(board, 1) == 0) {
    value = static_cast<int>(board[0].size()) - static_cast<int>(board[7].size());
  } else {
    // A turn of -1 means side 0 plays again. Either way the result is from side 0's view, so the
    // values of different pits can be compared.
    value = game.state.turn == -1 ? Minimax(game, 0) : -Minimax(game, 1);
  }
  game.state = saved;
  return value;
}

const ComputerLevel kAllLevels[] = {ComputerLevel::kClassic, ComputerLevel::kGood,
                                    ComputerLevel::kStrong};

TEST(Levels, EveryLevelPlaysANonEmptyPitOfSide0AndLeavesTheBoardAlone) {
  SeededDraws random{11};
  for (int round = 0; round < 60; ++round) {
    TestGame game;
    game.state.board =
        RandomBoard(random, 1 + random.Below(72), random.Below(20), random.Below(20));
    const Board before = game.state.board;
    for (const ComputerLevel level : kAllLevels) {
      game.random.Append(0.999 * random.Below(1000) / 1000.0);
      const PositionIndex pit = ChooseComputerMove(game.context, level, kTestBudget);
      ASSERT_TRUE(pit >= 1 && pit <= 6 && !before[pit].empty())
          << ComputerLevelName(level) << " chose " << pit << " in round " << round;
      EXPECT_EQ(game.state.board, before);
    }
    EXPECT_EQ(game.random.draws(), 3u) << "one number a choice, whatever the level";
  }
}

TEST(Levels, GoodAndStrongShowThinkingThinkDuringTheSecondThenDrawClassicsNumber) {
  for (const ComputerLevel level : {ComputerLevel::kGood, ComputerLevel::kStrong}) {
    TestGame game;
    game.state.board = testing::BoardWithCounts({0, 4, 4, 4, 4, 4, 4, 0, 4, 4, 4, 4, 4, 4});
    // Draws go into the same record as the presentation's requests, which lets the test check
    // their order against each other.
    game.random.LogDrawsTo(&game.recorder);
    game.random.Append(0.5);
    ChooseComputerMove(game.context, level, 200000);
    const auto& requests = game.recorder.requests();
    ASSERT_EQ(requests.size(), 3u) << ComputerLevelName(level);
    EXPECT_EQ(requests[0].Describe(), "ShowMessages ||Thinking....||");
    EXPECT_EQ(requests[1].Describe(), "PauseWhileThinking 1");
    EXPECT_EQ(requests[2].kind, RequestKind::RandomDraw);
    if (level == ComputerLevel::kStrong) {
      EXPECT_GT(requests[1].slices, 1) << "a long search is cut into slices";
    }
  }
}

TEST(Levels, StrongPlaysTheExactBestMoveInSmallEndgames) {
  SeededDraws random{5};
  SilentPresentation silent;
  // Only endgames where some move is worse than the best: the others prove nothing.
  int endgames = 0;
  for (int round = 0; round < 400 && endgames < 30; ++round) {
    GameState state;
    state.sowing_successor = TestGame().state.sowing_successor;
    state.board = RandomBoard(random, 4 + random.Below(3), random.Below(10), random.Below(10));
    state.turn = -1;
    testing::ScriptedRandom numbers;
    numbers.SetFallback(0.5);
    GameContext game{state, silent, numbers};

    std::vector<int> values(7, -1000);
    for (int pit = 1; pit <= 6; ++pit) {
      if (!state.board[pit].empty())
        values[pit] = ValueOfMove(game, static_cast<PositionIndex>(pit));
    }
    const int best = *std::max_element(values.begin(), values.end());
    if (std::none_of(values.begin(), values.end(),
                     [&](int value) { return value != -1000 && value < best; }))
      continue;
    ++endgames;
    const PositionIndex chosen = ChooseComputerMove(game, ComputerLevel::kStrong);
    EXPECT_EQ(values[chosen], best) << "round " << round << ": pit " << chosen;
  }
  EXPECT_EQ(endgames, 30);
}

// Positions from random boards of `pit_stones` stones in which `wanted` holds, up to `count`.
template <typename Wanted>
std::vector<Board> BoardsWhere(SeededDraws& random, int count, int (*pit_stones)(SeededDraws&),
                               Wanted wanted) {
  std::vector<Board> boards;
  for (int round = 0; round < 400 && static_cast<int>(boards.size()) < count; ++round) {
    const Board board = RandomBoard(random, pit_stones(random), random.Below(10), random.Below(10));
    if (wanted(search::FromBoard(board, 0))) boards.push_back(board);
  }
  return boards;
}

bool Contains(const std::vector<int>& pits, int pit) {
  return std::find(pits.begin(), pits.end(), pit) != pits.end();
}

// good looks four moves ahead on the stores alone: where that finds one best move and a look of
// one move would play another, good plays the four-move one.
TEST(Levels, GoodLooksFourMovesAheadWhereOneMoveMisleads) {
  constexpr int kGoodLookAhead = 4;
  SeededDraws random{13};
  std::vector<int> best;
  const std::vector<Board> boards = BoardsWhere(
      random, 8, [](SeededDraws& r) { return 10 + r.Below(40); },
      [&](const search::Position& position) {
        const std::vector<int> deep = testing::LookAheadBestPits(position, kGoodLookAhead, 0);
        if (deep.size() != 1 || Contains(testing::LookAheadBestPits(position, 1, 0), deep[0]))
          return false;
        best.push_back(deep[0]);
        return true;
      });
  ASSERT_EQ(boards.size(), 8u);
  for (std::size_t i = 0; i < boards.size(); ++i) {
    TestGame game;
    game.state.board = boards[i];
    game.random.Append(0.5);
    EXPECT_EQ(ChooseComputerMove(game.context, ComputerLevel::kGood), search::BoardPit(0, best[i]))
        << "board " << i;
  }
}

// Endgames where every look of up to three moves plays a worse move than the best: strong, at
// its own budget, plays the best.
TEST(Levels, StrongPlaysTheExactBestWhereShortLooksErr) {
  constexpr int kShortLook = 3;
  const int weight = LevelSearchLimits(ComputerLevel::kStrong).pit_stone_weight;
  SeededDraws random{20};
  std::vector<int> best;
  const std::vector<Board> boards = BoardsWhere(
      random, 4, [](SeededDraws& r) { return 9 + r.Below(4); },
      [&](const search::Position& position) {
        const std::vector<int> exact = testing::ExactBestPits(position);
        if (exact.size() != 1) return false;
        for (int depth = 1; depth <= kShortLook; ++depth) {
          for (const int w : {0, weight}) {
            if (Contains(testing::LookAheadBestPits(position, depth, w), exact[0])) return false;
          }
        }
        best.push_back(exact[0]);
        return true;
      });
  ASSERT_EQ(boards.size(), 4u);
  for (std::size_t i = 0; i < boards.size(); ++i) {
    TestGame game;
    game.state.board = boards[i];
    game.random.Append(0.5);
    EXPECT_EQ(ChooseComputerMove(game.context, ComputerLevel::kStrong),
              search::BoardPit(0, best[i]))
        << "board " << i;
  }
}

TEST(Levels, TheMoveDependsOnThePositionAloneNotOnWhatCameBefore) {
  SeededDraws random{9};
  const Board position = RandomBoard(random, 40, 8, 8);
  const Board other = RandomBoard(random, 30, 10, 3);
  for (const ComputerLevel level : {ComputerLevel::kGood, ComputerLevel::kStrong}) {
    TestGame first;
    first.state.board = position;
    first.random.Append(0.1);
    const PositionIndex alone = ChooseComputerMove(first.context, level, 50000);

    TestGame later;
    later.random.Append({0.7, 0.3, 0.9});
    later.state.board = other;
    ChooseComputerMove(later.context, level, 50000);
    later.state.board = position;
    ChooseComputerMove(later.context, level, 50000);
    later.state.board = position;
    EXPECT_EQ(ChooseComputerMove(later.context, level, 50000), alone) << ComputerLevelName(level);
  }
}

TEST(Levels, TheSearchGivesTheSameResultHoweverItIsSliced) {
  SeededDraws random{3};
  for (int round = 0; round < 6; ++round) {
    const search::Position root =
        search::FromBoard(RandomBoard(random, 20 + random.Below(40), random.Below(9), 0), 0);
    const search::SearchLimits limits{
        .max_depth = 60, .node_budget = 40000, .table_bits = 12, .pit_stone_weight = 2};
    search::Search whole(root, limits);
    whole.RunToEnd();
    for (const std::uint64_t slice : {1u, 7u, 999u}) {
      search::Search sliced(root, limits);
      int slices = 1;
      while (!sliced.RunSlice(slice)) ++slices;
      EXPECT_EQ(sliced.best_pit(), whole.best_pit());
      EXPECT_EQ(sliced.value(), whole.value());
      EXPECT_EQ(sliced.nodes(), whole.nodes());
      EXPECT_EQ(sliced.completed_depth(), whole.completed_depth());
      EXPECT_GE(slices, static_cast<int>(whole.nodes() / slice));
    }
  }
}

}  // namespace
}  // namespace tumbrix
