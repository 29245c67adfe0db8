// Imperfect players, to make the positions the levels are judged on and the openings of their
// games: a random mover, a greedy one, and games of the two mixed.
#pragma once

#include <random>
#include <vector>

#include "judge_board.h"

namespace judge {

// An extra move first (the one nearest the store, which leaves the others playable), else the
// move that puts the most stones in the store now, else the first pit.
int GreedyMove(const Position& position);

// Any legal move, each as likely.
int RandomMove(const Position& position, std::mt19937_64& random);

// The positions of one game from the start, each from its mover's view: each move random or
// greedy on the toss of a coin.
std::vector<Position> ImperfectGame(int stones_per_pit, std::mt19937_64& random);

}  // namespace judge
