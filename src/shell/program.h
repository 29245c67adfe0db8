// The program: start-up checks and loading, then the main loop that turns pointer presses and
// keys into at most one action per pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "controls/control_panel.h"
#include "opponent/computer_level.h"
#include "platform/platform.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "view/view.h"

namespace tumbrix {

// Where the program's messages go: a terminal on the desktop, the page in a browser. Not a
// stream, so that the browser build carries no stream or locale code.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
};

class Program {
 public:
  // Fatal start-up messages go to `console`; a picture file that cannot be read is reported on
  // `errors`. The computer plays at `computer_level` whenever it is in a game.
  Program(platform::Platform& platform, Console& console, Console& errors,
          ComputerLevel computer_level = ComputerLevel::kClassic);

  // Runs start-up and then the main loop until the user quits; returns the exit status.
  int Run();

  // Start-up on its own: an exit status when the program must end, nothing when the main
  // loop may begin.
  std::optional<int> StartUp();
  // One pass of the main loop; false once the program has ended, as after Esc, or once it was
  // asked to end (a signal, the window's close box), wherever the pass had got to.
  bool RunPass();

  const GameState& state() const { return state_; }
  std::int16_t count_readout_enabled() const { return count_readout_enabled_; }
  bool readout_shown() const { return readout_shown_; }

 private:
  bool PlayPass();
  void PointerService(int service);
  void ReadOutPitCount(const platform::ButtonPress& press);
  void ToggleCountReadout();
  void ExpireReadout();
  ActionCode ActionForLeftPress(const platform::ButtonPress& press) const;
  void Dispatch();
  void RestUntilInput();

  platform::Platform& platform_;
  Console& console_;
  Console& errors_;
  ComputerLevel computer_level_;
  GameState state_;
  RandomGenerator random_;
  View view_;
  GameContext game_;
  std::int16_t quit_requested_ = 0;
  ControlContext controls_;

  ActionCode action_code_ = kNoAction;
  std::int16_t count_readout_enabled_ = 0;
  bool readout_shown_ = false;
  double readout_time_seconds_ = 0.0;
};

}  // namespace tumbrix
