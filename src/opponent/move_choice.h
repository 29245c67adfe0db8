// The computer's choice of pit for side 0, looking one move ahead.
#pragma once

#include "opponent/computer_level.h"
#include "rules/rules.h"

namespace tumbrix {

// Shows "Thinking....", pauses one second, then returns a non-empty pit of side 0 (1-6), or 0
// when all six are empty: a capture first, else an extra move, else a random rotation.
PositionIndex ChooseComputerMove(GameContext& game, ComputerLevel level = ComputerLevel::kClassic);

}  // namespace tumbrix
