#include "online/client_room.h"

#include <algorithm>

namespace tumbrix::online {

namespace {

constexpr std::string_view kEndpointPath = "/play";

std::string_view WithoutFragment(std::string_view address) {
  return address.substr(0, address.find('#'));
}

}  // namespace

ClientUpdate ClientRoom::Receive(const ServerMessage& message) {
  ClientUpdate update;
  if (const auto* welcome = std::get_if<Welcome>(&message)) {
    welcome_ = *welcome;
    update.welcomed = true;
    return update;
  }
  if (const auto* refusal = std::get_if<Refusal>(&message)) {
    update.refusal = refusal->code;
    return update;
  }
  const RoomState& next = std::get<RoomState>(message);
  const std::vector<PositionIndex>& moves = next.record.moves;
  if (state_) {
    update.missed_states = next.record.seq > state_->record.seq + 1;
    update.presence_changed = next.presence != state_->presence;
  } else {
    update.presence_changed = true;
  }
  const bool same_game = state_ && state_->record.game == next.record.game &&
                         state_->record.seed == next.record.seed &&
                         state_->record.stones == next.record.stones;
  const std::vector<PositionIndex>* shown = same_game ? &state_->record.moves : nullptr;
  if (shown != nullptr && shown->size() <= moves.size() &&
      std::equal(shown->begin(), shown->end(), moves.begin())) {
    update.moves_to_play.assign(moves.begin() + static_cast<std::ptrdiff_t>(shown->size()),
                                moves.end());
  } else {
    update.deal = true;
    update.moves_to_play = moves;
  }
  state_ = next;
  return update;
}

std::optional<ClientMessage> ClientRoom::Resume() const {
  if (!welcome_) return std::nullopt;
  ResumeSeat resume{welcome_->room, welcome_->seat, welcome_->token, std::nullopt};
  if (state_) resume.record = state_->record;
  return resume;
}

ClientMessage ClientRoom::Move(PositionIndex pit) const {
  PlayPit move;
  move.pit = pit;
  if (state_) {
    move.game = state_->record.game;
    move.ply = static_cast<std::uint32_t>(state_->record.moves.size());
  }
  return move;
}

bool ClientRoom::MayMove() const {
  return welcome_ && state_ && !state_->over && state_->turn == welcome_->seat;
}

Presence ClientRoom::FriendPresence() const {
  if (!state_) return Presence::Open;
  return state_->presence[seat() == Seat::First ? 1 : 0];
}

std::string InviteLink(std::string_view page_address, std::string_view room) {
  std::string link(WithoutFragment(page_address));
  link += "#room=";
  link += room;
  return link;
}

std::optional<std::string> RoomOfLink(std::string_view link) {
  for (const std::string_view mark : {"#room=", "?room=", "&room="}) {
    const auto at = link.find(mark);
    if (at == std::string_view::npos) continue;
    const std::string_view code = link.substr(at + mark.size(), kRoomCodeLength);
    const std::string_view after =
        link.substr(std::min(link.size(), at + mark.size() + code.size()));
    if (IsRoomCode(code) && (after.empty() || after[0] == '&' || after[0] == '#')) {
      return std::string(code);
    }
  }
  return std::nullopt;
}

std::optional<std::string> EndpointOfPage(std::string_view page_address, std::string_view room) {
  std::string_view rest;
  std::string endpoint;
  if (page_address.substr(0, 7) == "http://") {
    endpoint = "ws://";
    rest = page_address.substr(7);
  } else if (page_address.substr(0, 8) == "https://") {
    endpoint = "wss://";
    rest = page_address.substr(8);
  } else {
    return std::nullopt;
  }
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || host.find('@') != std::string_view::npos) return std::nullopt;
  endpoint += host;
  endpoint += kEndpointPath;
  if (!room.empty()) {
    endpoint += "?room=";
    endpoint += room;
  }
  return endpoint;
}

}  // namespace tumbrix::online
