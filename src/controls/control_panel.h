// The actions of the push buttons, the option boxes and the stones-per-pit selector. The main
// loop has already rejected disabled controls and hidden the pointer.
#pragma once

#include <cstdint>

#include "controls/action_codes.h"
#include "rules/rules.h"
#include "view/view.h"

namespace tumbrix {

struct ControlContext {
  View& view;
  GameContext& game;
  std::int16_t& quit_requested;
};

// kNewGameCode or kQuitCode. The button is shown pressed, clicks, and comes back up.
void NewGameOrQuit(ControlContext& controls, ActionCode action_code);
// An option box's code: flips its setting and draws its cross.
void ToggleOption(ControlContext& controls, ActionCode action_code);
// A stones-per-pit button's code: that many stones per pit from the next new game on.
void ChooseStonesPerPit(ControlContext& controls, ActionCode action_code);

}  // namespace tumbrix
