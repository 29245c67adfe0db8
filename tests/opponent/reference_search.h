// The tests' own look-ahead: every line of play tried, with no pruning, no table and no
// ordering, over the search board's moves (which a test plays against the rules' PlayMove).
// What the computer's search must agree with.
#pragma once

#include <vector>

#include "opponent/search_board.h"

namespace tumbrix::testing {

// Values count quarter stones for the side to move. Looking `depth` moves ahead (an extra move
// counts as one), a position still in play is worth 4 for each stone in the mover's store and
// `pit_stone_weight` for each in its pits, less the same for the opponent's; an end of the game,
// 4 for each stone of the store difference.
int LookAheadValue(const search::Position& position, int depth, int pit_stone_weight);
int LookAheadMoveValue(const search::Position& position, int pit, int depth, int pit_stone_weight);
// The pits (0-5) of the best value looking `depth` ahead.
std::vector<int> LookAheadBestPits(const search::Position& position, int depth,
                                   int pit_stone_weight);

// The game's value under best play from both sides, in stones for the side to move: its store
// less the other's at the end.
int ExactMoveValue(const search::Position& position, int pit);
std::vector<int> ExactBestPits(const search::Position& position);

}  // namespace tumbrix::testing
