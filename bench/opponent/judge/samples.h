// The positions the levels are judged and timed on, all from imperfect games, the same on every
// run.
#pragma once

#include <vector>

#include "judge_board.h"

namespace judge {

struct Sample {
  std::vector<Position> small;  // 8-30 stones in the pits
  std::vector<Position> large;  // 31-44
};

// At most one position of each group from a game, so that the sample spreads over many games;
// only positions with a choice to make, each once.
Sample SamplePositions(int small_count, int large_count);

// Early positions are where a search has most to do: the start, and the first plies of
// imperfect games, at each number of stones.
std::vector<Position> TimingPositions(int games_per_stones);

}  // namespace judge
