// A friend's game online, as one screen of it plays: seats, requests and the server's states.
// The server decides; this screen sends its player's pit, New game and stones-per-pit choice as
// requests, and shows what the server's states say, one action per pass of the main loop, the
// way the computer's choice arrives: the friend's moves and the player's own alike, each
// animated at the game's own pace, in the order the server received them. Words the game never
// had go to the window title and the console, never onto the picture.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "controls/action_codes.h"
#include "online/client_room.h"
#include "online/protocol.h"
#include "platform/connection.h"
#include "platform/platform.h"
#include "rules/game_state.h"
#include "shell/online/friend_link.h"
#include "shell/program.h"

namespace tumbrix {

class FriendGame final : public OnlinePlay {
 public:
  enum class Role {
    kCreate,  // makes the room and takes seat 1, the lower row
    kJoin,    // joins the room of the link and takes seat 2, the upper row
  };

  // The invite link goes to `invitations` on a line of its own; what happens in the room, to
  // `notices`.
  FriendGame(platform::Connection& connection, Role role, PageAddress page,
             platform::Platform& platform, Console& invitations, Console& notices);
  // Leaves the room, if it was not left yet.
  ~FriendGame() override;
  FriendGame(const FriendGame&) = delete;
  FriendGame& operator=(const FriendGame&) = delete;

  // Takes what the connection has brought; never waits.
  void TakeArrivals() override;
  // A local action. A pit of this player's row, New game and the stones per pit go to the
  // server; the computer's two boxes do nothing; sound and quit stay this device's own. The
  // code to carry out here now, if any.
  ActionCode Request(ActionCode code, const GameState& shown) override;

  // What the server's states ask of this screen next: a move of either side, a new game dealt
  // from the server's seed, a stones-per-pit choice.
  Action NextAction(const GameState& shown) override;
  // The action has been carried out on this screen.
  void Carried(const Action& action) override;
  // Exit or Esc: the seat is given up, the friend told, and the connection closed.
  void Leave() override;

  // Whether states wait to be shown.
  bool busy() const override { return !unshown_.empty(); }
  // The room is over (ended, refused, out of reach, or the friend gone for good): the game is
  // this device's again.
  bool ended() const override { return ended_; }
  const std::string& title() const { return title_; }
  std::uint32_t shown_game() const { return shown_game_; }
  std::size_t shown_ply() const { return shown_ply_; }
  // The latest state the server sent, if any.
  const std::optional<online::RoomState>& latest() const { return room_.state(); }

 private:
  struct SentMove {
    std::uint32_t game = 0;
    std::uint32_t ply = 0;
    PositionIndex pit = 0;
  };

  void Opened();
  void Lost(const std::string& why);
  void Failed(const std::string& why);
  void Received(const std::string& text);
  void Welcomed(bool again);
  void StateArrived();
  void Refused(const online::Refusal& refusal);
  void EndRoom(const std::string& why);
  void Send(const online::ClientMessage& message);
  void ResendMoveIfDue();
  bool CaughtUp() const;
  bool FriendJoined() const { return room_.state() && room_.state()->record.joined; }
  Side own_side() const { return role_ == Role::kCreate ? Side{1} : Side{0}; }
  online::Seat own_seat() const {
    return role_ == Role::kCreate ? online::Seat::First : online::Seat::Second;
  }
  void Notice(const std::string& text) { notices_.Write("tumbrix: " + text + "\n"); }
  void ShowTitle();

  platform::Connection& connection_;
  Role role_;
  PageAddress page_;
  platform::Platform& platform_;
  Console& invitations_;
  Console& notices_;

  // A WebSocket is up and the seat is this player's on it.
  bool seated_ = false;
  // A connection failed since the last one that came up, and why the first of them did.
  bool out_of_reach_ = false;
  std::string out_of_reach_why_;
  // The seat, the record and the messages to send, as every client keeps them.
  online::ClientRoom room_;
  bool link_given_ = false;
  std::deque<online::RoomState> unshown_;
  std::uint32_t shown_game_ = 0;  // none dealt yet
  std::size_t shown_ply_ = 0;
  std::optional<SentMove> sent_move_;
  bool resend_due_ = false;
  bool dealt_again_ = false;
  bool ended_ = false;
  bool left_ = false;
  bool friend_gone_ = false;
  std::string ended_why_;
  online::Presence friend_presence_ = online::Presence::Open;
  std::string title_;
};

}  // namespace tumbrix
