#include "opponent/move_choice.h"

#include <cassert>

#include "opponent/search_board.h"

namespace tumbrix {

namespace {

constexpr double kThinkingPauseSeconds = 1.0;
constexpr int kLapLength = 13;  // one lap of side 0's sowing: the other store is passed over

int StonesIn(const Board& board, int pit) { return static_cast<int>(board[pit].size()); }

// The random rotation's start, 1-6: 1 is twice as likely as any other pit.
int RotationStart(UniformRandom& random) {
  const double u = random.NextUniform();
  assert(u >= 0.0 && u < 1.0 && "uniform number outside [0, 1)");
  const int r = static_cast<int>(7.0 * u);
  return r % 6 + 1;
}

PositionIndex ChooseClassicMove(GameContext& game) {
  const Board& board = game.state.board;
  game.presentation.Pause(kThinkingPauseSeconds);
  const int start = RotationStart(game.random);

  // Fallback: the last non-empty pit met going round from the start.
  int choice = 0;
  for (int k = 0; k < 6; ++k) {
    const int pit = (start - 1 + k) % 6 + 1;
    if (StonesIn(board, pit) != 0) choice = pit;
  }

  // Extra move: the last stone lands in store 0 after any number of full laps.
  int best = 7;
  for (int pit = 6; pit >= 1; --pit) {
    const int stones = StonesIn(board, pit);
    if (stones >= 1 && (pit - stones) % kLapLength == 0) {
      choice = pit;
      best = pit;
    }
  }

  // Capture: the last stone lands, before reaching the store, in an empty pit facing stones.
  // An extra move below the landing pit leaves that capture open for afterwards, so it goes
  // first.
  for (int pit = 6; pit >= 1; --pit) {
    const int landing = pit - StonesIn(board, pit);
    if (landing >= 1 && landing < pit && board[landing].empty() && !board[landing + 7].empty()) {
      choice = pit;
      if (landing > best) choice = best;
    }
  }

  return static_cast<PositionIndex>(choice);
}

// The level's search, run by the presentation a slice at a time during the pause.
class SearchWork final : public ThinkingWork {
 public:
  SearchWork(const search::Position& root, const search::SearchLimits& limits)
      : search_(root, limits) {}
  bool DoSlice() override { return search_.RunSlice(kThinkingSliceNodes); }
  const search::Search& search() const { return search_; }

 private:
  search::Search search_;
};

PositionIndex ChooseSearchedMove(GameContext& game, ComputerLevel level,
                                 std::uint64_t node_budget) {
  const Board& board = game.state.board;
  if (SideHasStones(board, 0) == 0) {
    game.presentation.Pause(kThinkingPauseSeconds);
    RotationStart(game.random);
    return 0;
  }
  search::SearchLimits limits = LevelSearchLimits(level);
  if (node_budget != 0) limits.node_budget = node_budget;
  SearchWork work(search::FromBoard(board, 0), limits);
  game.presentation.PauseWhileThinking(kThinkingPauseSeconds, work);
  // The number classic would take: the numbers that place the stones stay the same.
  RotationStart(game.random);
  return search::BoardPit(0, work.search().best_pit());
}

}  // namespace

search::SearchLimits LevelSearchLimits(ComputerLevel level) {
  switch (level) {
    case ComputerLevel::kGood:
      // A few moves ahead on the stores alone: it sees the next capture coming, not the plan.
      return {.max_depth = 4, .node_budget = 1'000'000, .table_bits = 0};
    case ComputerLevel::kStrong:
      // 2^18 entries of 8 bytes: 2 MB, which stays in the cache better than a larger table. A
      // stone in a pit counts three quarters at the depth limit: judged against perfect play,
      // that keeps the outcome with 31-44 stones left far more often than the stores alone, and
      // with 6 stones a pit, moving second against classic, it wins games that half a stone drew.
      // The budget leaves a phone's slower CPU its whole move within the pause.
      return {.max_depth = 200, .node_budget = 2'000'000, .table_bits = 18, .pit_stone_weight = 3};
    case ComputerLevel::kClassic:
      break;
  }
  return {};
}

PositionIndex ChooseComputerMove(GameContext& game, ComputerLevel level,
                                 std::uint64_t node_budget) {
  game.state.message_panel.lines[1] = "Thinking....";
  game.presentation.ShowMessages(game.state.message_panel);
  if (level == ComputerLevel::kClassic) return ChooseClassicMove(game);
  return ChooseSearchedMove(game, level, node_budget);
}

}  // namespace tumbrix
