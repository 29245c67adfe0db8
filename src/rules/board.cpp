#include <cassert>

#include "rules/preconditions.h"
#include "rules/rules.h"

namespace tumbrix {

namespace {

// The integer part of 4u: each colour equally likely.
StoneColour DrawColour(UniformRandom& random) {
  const double u = random.NextUniform();
  assert(u >= 0.0 && u < 1.0 && "uniform number outside [0, 1)");
  const int colour = static_cast<int>(4.0 * u);
  assert(IsStoneColour(colour));
  return static_cast<StoneColour>(colour);
}

// Empties the pit, then fills it stone by stone, each colour drawn before its stone is drawn.
void DealPit(GameContext& game, PositionIndex pit, std::int16_t stones_per_pit) {
  ClearPosition(game, pit, 0);
  for (int i = 0; i < stones_per_pit; ++i) {
    const StoneColour colour = DrawColour(game.random);
    game.presentation.DrawStone(pit, colour);
    game.state.board[pit].push_back(static_cast<char>(colour));
  }
}

}  // namespace

void ClearPosition(GameContext& game, PositionIndex position, std::int16_t with_sound) {
  assert(IsPosition(position));
  game.state.board[position].clear();
  game.presentation.DrawEmptyPosition(position);
  // Emptying a store is always silent.
  if (with_sound != 0 && !IsStore(position)) game.presentation.PlayPickUpSweep();
}

void TransferStones(GameContext& game, PositionIndex source, PositionIndex destination) {
  assert(IsPosition(source) && IsPosition(destination));
  PitContents stones = game.state.board[source];
  ClearPosition(game, source, 0);
  // Last in, first out: the destination receives the source's stones in reverse order.
  while (!stones.empty()) {
    const auto colour = static_cast<StoneColour>(stones.back());
    assert(IsStoneColour(colour));
    game.presentation.DrawStone(destination, colour);
    game.state.board[destination].push_back(static_cast<char>(colour));
    stones.pop_back();
  }
}

std::int16_t SideHasStones(const Board& board, Side side) {
  assert(side == 0 || side == 1);
  for (int pit = 7 * side + 1; pit <= 7 * side + 6; ++pit) {
    if (!board[pit].empty()) return 1;
  }
  return 0;
}

void DealStones(GameContext& game, std::int16_t stones_per_pit) {
  assert(stones_per_pit >= 0);
  ClearPosition(game, 0, 0);
  ClearPosition(game, 7, 0);
  // Facing pits in turn: 1, 8, 2, 9, ... 6, 13.
  for (PositionIndex pit = 1; pit <= 6; ++pit) {
    DealPit(game, pit, stones_per_pit);
    DealPit(game, OppositePit(pit), stones_per_pit);
  }
}

void StartNewGame(GameContext& game) {
  Settings& settings = game.state.settings;
  DealStones(game, settings.StonesPerPit());
  game.state.computer_in_game = settings.ComputerOpponent();
  // The computer on side 0 opens only when it plays and is set to move first.
  const bool computer_opens =
      settings.ComputerMovesFirst() != 0 && settings.ComputerOpponent() != 0;
  game.state.turn = computer_opens ? -1 : 1;
}

}  // namespace tumbrix
