// The actions of the push buttons, the option boxes and the stones-per-pit selector. The main
// loop has already rejected disabled controls and hidden the pointer.
#pragma once

#include <cstdint>

#include "rules/rules.h"
#include "view/view.h"

namespace tumbrix {

// The action codes of the controls: the push buttons, the option boxes 1 to 5 and the
// stones-per-pit buttons for 3 to 6 stones.
inline constexpr std::int16_t kNewGameCode = 15;
inline constexpr std::int16_t kQuitCode = 16;
inline constexpr std::int16_t kFirstOptionCode = 17;
inline constexpr std::int16_t kComputerOpponentCode = 20;
inline constexpr std::int16_t kComputerMovesFirstCode = 21;
inline constexpr std::int16_t kFirstStonesPerPitCode = 22;

struct ControlContext {
  View& view;
  GameContext& game;
  std::int16_t& quit_requested;
};

// Code 15: new game; code 16: quit. The button is shown pressed, clicks, and comes back up.
void NewGameOrQuit(ControlContext& controls, std::int16_t action_code);
// Codes 17 to 21: flips the setting of option box code - 16 and draws its cross.
void ToggleOption(ControlContext& controls, std::int16_t action_code);
// Codes 22 to 25: 3 to 6 stones per pit from the next new game on.
void ChooseStonesPerPit(ControlContext& controls, std::int16_t action_code);

}  // namespace tumbrix
