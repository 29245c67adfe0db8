#include <string>
#include <string_view>

#include "rules/rules.h"

namespace tumbrix {

namespace {

// A caption and its count as the panel shows them: the count gets a blank in place of its sign.
std::string CountLine(std::string_view caption, std::size_t count) {
  std::string line(caption);
  line += ' ';
  line += std::to_string(count);
  return line;
}

}  // namespace

void CheckEndOfGame(GameContext& game) {
  GameState& state = game.state;
  Board& board = state.board;

  Side empty_side = -1;
  if (SideHasStones(board, 0) == 0) empty_side = 0;
  // Checked second, so that with both sides out of stones side 1 counts as the empty one.
  if (SideHasStones(board, 1) == 0) empty_side = 1;
  if (empty_side == -1) return;

  // The side that still has stones keeps them: they go into its own store.
  const auto keeper = static_cast<Side>(1 - empty_side);
  for (int pit = 7 * keeper + 1; pit <= 7 * keeper + 6; ++pit) {
    TransferStones(game, static_cast<PositionIndex>(pit), StoreOf(keeper));
  }

  const std::string_view label = state.computer_in_game != 0 ? " Computer :" : " Player #2:";
  MessagePanel& panel = state.message_panel;
  panel.lines[0] = "Game Over.";
  panel.lines[2] = CountLine(" Player #1:", board[StoreOf(1)].size());
  panel.lines[3] = CountLine(label, board[StoreOf(0)].size());
  game.presentation.ShowMessages(panel);

  state.computer_in_game = 0;
}

}  // namespace tumbrix
