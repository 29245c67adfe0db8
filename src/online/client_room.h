// A client's side of a room: what it sends, the record it keeps, and what each message from
// the server asks of its screen (a deal, the moves it has not shown yet, the friend's presence).
// The page and the desktop program share it; the connection itself is theirs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/protocol.h"

namespace tumbrix::online {

// What one message from the server asks of the client.
struct ClientUpdate {
  // A seat was taken: seat(), room() and the link are known now.
  bool welcomed = false;
  // Deal again from record().seed and record().stones, then play moves_to_play.
  bool deal = false;
  // The moves the screen has not shown yet, in order, each as that side's action.
  std::vector<PositionIndex> moves_to_play;
  bool presence_changed = false;
  // A state came after a gap in the sequence: some were missed (the latest tells all).
  bool missed_states = false;
  std::optional<ErrorCode> refusal;
};

class ClientRoom {
 public:
  ClientUpdate Receive(const ServerMessage& message);

  // The messages to send. Resume carries the record, once there is one, so that a server that
  // has lost the room takes it back.
  static ClientMessage Create() { return CreateRoom{}; }
  static ClientMessage Join(std::string room) { return JoinRoom{std::move(room)}; }
  std::optional<ClientMessage> Resume() const;
  ClientMessage Move(PositionIndex pit) const;

  bool seated() const { return welcome_.has_value(); }
  Seat seat() const { return welcome_ ? welcome_->seat : Seat::First; }
  std::string room() const { return welcome_ ? welcome_->room : std::string(); }
  const std::optional<RoomState>& state() const { return state_; }
  // Whether the player may move now: seated, the game on, their turn.
  bool MayMove() const;
  Presence FriendPresence() const;

 private:
  std::optional<Welcome> welcome_;
  std::optional<RoomState> state_;
};

// The link a friend opens: the page's address with the room's code in its fragment.
std::string InviteLink(std::string_view page_address, std::string_view room);
// The room's code in a link (from "#room=" or "?room="/"&room="), or nothing.
std::optional<std::string> RoomOfLink(std::string_view link);
// The WebSocket endpoint of the server that serves the page: ws:// for http://, wss:// for
// https://, with the room's code in the query when there is one; nothing for another address.
std::optional<std::string> EndpointOfPage(std::string_view page_address,
                                          std::string_view room = "");

}  // namespace tumbrix::online
