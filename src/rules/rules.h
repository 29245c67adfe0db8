// The board operations, the sowing turn and the end of the game.
#pragma once

#include <cstdint>

#include "rules/game_state.h"
#include "rules/presentation.h"
#include "rules/random_source.h"

namespace tumbrix {

// What every rule works on: the one game state, the presentation it makes its requests to,
// and the program's one random generator.
struct GameContext {
  GameState& state;
  Presentation& presentation;
  UniformRandom& random;
};

// Empties the position and repaints it; with sound (and a pit) the pick-up sweep follows.
void ClearPosition(GameContext& game, PositionIndex position, std::int16_t with_sound);
// Moves every stone of source onto the end of destination, last stone first.
void TransferStones(GameContext& game, PositionIndex source, PositionIndex destination);
// 1 when any of the side's six pits holds a stone, else 0.
std::int16_t SideHasStones(const Board& board, Side side);
// Empties every position and deals stones_per_pit stones of random colour into each pit.
void DealStones(GameContext& game, std::int16_t stones_per_pit);
// Deals with the current StonesPerPit and sets ComputerInGame and Turn from the settings.
void StartNewGame(GameContext& game);
// One move from a non-empty pit, ending with CheckEndOfGame.
void PlayMove(GameContext& game, PositionIndex pit);
// Ends the game when either side's pits are empty: sweep, final counts, computer out.
void CheckEndOfGame(GameContext& game);

}  // namespace tumbrix
