// The levels against each other at 3 to 6 stones a pit, from both seats.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chooser_process.h"
#include "judge_board.h"
#include "options.h"
#include "report.h"

namespace judge {

// Each choice of the first-named level in a game: the ply, the position as it saw it, its pit.
using ChoiceWatch = std::function<void(int ply, const Position& position, int pit)>;

// One game: `seat_of_first` is the side (0 moves first) that the first-named level plays.
// Between two levels that never draw lots every game would be the same, so theirs start with a
// few random plies; a game against classic, whose rotation varies its games, is played from the
// start, every move of each seat its level's own. Returns the final store difference from the
// first-named level's view.
int PlayGame(ChooserProcess& first, ChooserProcess& second, int stones_per_pit, int game,
             int seat_of_first, bool from_the_start, const ChoiceWatch& watch = {});

// strong, good and greedy against classic, strong against good, classic against itself: each
// pairing of the levels given, with a row for its games at each stones a pit and seat.
void PlayTournaments(const Options& options, const std::vector<std::string>& levels,
                     std::vector<Row>& rows);

}  // namespace judge
