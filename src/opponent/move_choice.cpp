#include "opponent/move_choice.h"

#include <cassert>

namespace tumbrix {

namespace {

constexpr double kThinkingPauseSeconds = 1.0;
constexpr int kLapLength = 13;  // one lap of side 0's sowing: the other store is passed over

int StonesIn(const Board& board, int pit) { return static_cast<int>(board[pit].size()); }

}  // namespace

PositionIndex ChooseComputerMove(GameContext& game, ComputerLevel /*level*/) {
  const Board& board = game.state.board;
  game.state.message_panel.lines[1] = "Thinking....";
  game.presentation.ShowMessages(game.state.message_panel);
  game.presentation.Pause(kThinkingPauseSeconds);

  // Random rotation: 1 is twice as likely a start as any other pit.
  const double u = game.random.NextUniform();
  assert(u >= 0.0 && u < 1.0 && "uniform number outside [0, 1)");
  const int r = static_cast<int>(7.0 * u);
  const int start = r % 6 + 1;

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

}  // namespace tumbrix
