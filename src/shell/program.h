// The program: start-up checks and loading, then the main loop that turns pointer presses and
// keys into at most one action per pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "controls/action_codes.h"
#include "controls/control_panel.h"
#include "opponent/computer_level.h"
#include "platform/platform.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "view/view.h"

namespace tumbrix {

// A game played online, as one screen of it plays: the player's actions go out as requests,
// and both sides' actions come back, the way the computer's choice comes. FriendGame, in
// shell/online/, is the friend's game through the game server.
class OnlinePlay {
 public:
  struct Action {
    ActionCode code = kNoAction;
    // With a new game: the seed for the game's one random generator.
    std::uint64_t seed = 0;
    std::uint32_t game = 0;
  };
  virtual ~OnlinePlay() = default;
  // Takes what has arrived; never waits.
  virtual void TakeArrivals() = 0;
  // A local action: what of it to carry out here now, if anything.
  virtual ActionCode Request(ActionCode code, const GameState& shown) = 0;
  // What this screen is to show next.
  virtual Action NextAction(const GameState& shown) = 0;
  // The action has been carried out on this screen.
  virtual void Carried(const Action& action) = 0;
  // Exit or Esc: the game online is left.
  virtual void Leave() = 0;
  // Whether something waits to be shown.
  virtual bool busy() const = 0;
  // The game online is over: the game is this device's again.
  virtual bool ended() const = 0;
};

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
  // One pass of the main loop; false once the program has ended.
  bool RunPass();

  // From now on the game is a friend's online: the server's states bring both sides' moves, as
  // the computer's choice brings its own, and the player's presses go to it as requests.
  void PlayFriend(OnlinePlay& friend_game) { friend_game_ = &friend_game; }

  const GameState& state() const { return state_; }
  std::int16_t count_readout_enabled() const { return count_readout_enabled_; }
  bool readout_shown() const { return readout_shown_; }

 private:
  void PointerService(int service);
  void ReadOutPitCount(const platform::ButtonPress& press);
  void ToggleCountReadout();
  void ExpireReadout();
  ActionCode ActionForLeftPress(const platform::ButtonPress& press) const;
  void Dispatch();
  void RestUntilInput();
  // The friend's game's part of a pass: the player's action as a request, else the server's.
  void TakeFriendsTurn();
  // A friend's game is on: the room has not ended.
  bool InFriendsGame() const;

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

  OnlinePlay* friend_game_ = nullptr;
  // The server's action this pass carries out, to be reported as shown.
  std::optional<OnlinePlay::Action> friends_action_;
};

}  // namespace tumbrix
