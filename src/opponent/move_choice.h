// The computer's choice of pit for side 0, at the level the player picked.
#pragma once

#include <cstdint>

#include "opponent/computer_level.h"
#include "opponent/search.h"
#include "rules/rules.h"

namespace tumbrix {

// Shows "Thinking....", pauses one second, then returns a non-empty pit of side 0 (1-6), or 0
// when all six are empty. `classic` looks one move ahead: a capture first, else an extra move,
// else a random rotation. `good` and `strong` search during the pause (the pause lasts until
// the search is done, should it take longer) and take the random number `classic` takes, so
// the rest of the game draws the same numbers whatever the level; their choice ignores it.
// `node_budget`, when not 0, replaces the level's own (tests use small ones).
PositionIndex ChooseComputerMove(GameContext& game, ComputerLevel level = ComputerLevel::kClassic,
                                 std::uint64_t node_budget = 0);

// The search a level beyond `classic` makes for its choice.
search::SearchLimits LevelSearchLimits(ComputerLevel level);
// Positions searched between two looks at the machine's events: a few milliseconds, some 15 on a
// phone's slower CPU. Each look costs a page a timer's turn, taken from the pause.
inline constexpr std::uint64_t kThinkingSliceNodes = 60000;

}  // namespace tumbrix
