#include "server/lobby.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <exception>
#include <type_traits>
#include <vector>

namespace tumbrix::server {

using online::ErrorCode;
using online::Presence;
using online::Seat;

namespace {

struct SeatHold {
  Peer* peer = nullptr;
  Presence presence = Presence::Open;
  Clock::time_point away_since;
};

std::size_t IndexOf(Seat seat) { return static_cast<std::size_t>(online::SeatNumber(seat) - 1); }

// Enough of a room's code to follow it through the log, too little to join it.
std::string ShortCode(std::string_view code) { return std::string(code.substr(0, 8)); }

std::optional<ErrorCode> ErrorOfVerdict(online::MoveVerdict verdict) {
  switch (verdict) {
    case online::MoveVerdict::Legal:
      return std::nullopt;
    case online::MoveVerdict::GameOver:
      return ErrorCode::GameOver;
    case online::MoveVerdict::NotYourTurn:
      return ErrorCode::NotYourTurn;
    case online::MoveVerdict::NotYourPit:
      return ErrorCode::NotYourPit;
    case online::MoveVerdict::EmptyPit:
      return ErrorCode::EmptyPit;
    case online::MoveVerdict::TooLong:
      return ErrorCode::GameTooLong;
  }
  return ErrorCode::BadMessage;
}

}  // namespace

std::string AddressGroup(std::string_view address) {
  boost::system::error_code error;
  const boost::asio::ip::address parsed =
      boost::asio::ip::make_address(std::string(address), error);
  if (error || !parsed.is_v6()) return std::string(address);
  const boost::asio::ip::address_v6 v6 = parsed.to_v6();
  if (v6.is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
  }
  // One subscriber holds a whole /64: its addresses count as one.
  boost::asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

namespace {

Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

struct Lobby::Room {
  Room(std::string room_code, std::string creator_address, online::OnlineGame first_game)
      : code(std::move(room_code)),
        address(std::move(creator_address)),
        game(std::move(first_game)) {}

  std::string code;
  // The address the room counts against.
  std::string address;
  online::OnlineGame game;
  std::uint64_t seq = 0;
  std::uint32_t game_number = 1;
  std::int16_t next_stones = online::kFirstGameStonesPerPit;
  bool joined = false;
  // Taken back from one seat's record: nothing is played until the other seat's record has
  // been heard, or its grace is over, since that one may be further on.
  std::optional<online::Seat> awaited;
  std::array<SeatHold, 2> seats;
  Clock::time_point last_activity;
  Clock::time_point empty_since;

  SeatHold& hold(Seat seat) { return seats[IndexOf(seat)]; }
  bool AnyoneHere() const {
    return std::any_of(seats.begin(), seats.end(),
                       [](const SeatHold& h) { return h.presence == Presence::Here; });
  }
};

Lobby::Lobby(const ServerSettings& settings, const SeatKeys& keys, LogLine log, WorkerPlace place)
    : settings_(settings), keys_(keys), log_(std::move(log)), place_(place) {}

Lobby::~Lobby() = default;

void Lobby::Arrive(Peer& peer, Clock::time_point now) { peers_[&peer].seatless_since = now; }

void Lobby::Receive(Peer& peer, std::string_view text, Clock::time_point now) {
  auto parsed = online::ParseClientMessage(text);
  if (const ErrorCode* code = std::get_if<ErrorCode>(&parsed)) {
    Refuse(peer, *code, "");
    return;
  }
  const auto& message = std::get<online::ClientMessage>(parsed);
  // A fault while handling one message touches only the message's own room.
  try {
    Handle(peer, message, now);
  } catch (const std::exception& fault) {
    log_(std::string("fault handling ") + std::string(online::TypeName(message)) + " from " +
         peer.address() + ": " + fault.what());
    Refuse(peer, ErrorCode::BadMessage, online::TypeName(message));
  }
}

void Lobby::Refuse(Peer& peer, ErrorCode code, std::string_view refused) {
  NoteRefusal(peer, code, refused);
  peer.Deliver(
      online::Serialise(online::ServerMessage{online::Refusal{code, std::string(refused)}}));
}

void Lobby::NoteRefusal(Peer& peer, ErrorCode code, std::string_view refused) {
  ++counts_.refusals;
  std::string line = "refused " + std::string(online::ErrorName(code));
  if (!refused.empty()) line += " (" + std::string(refused) + ")";
  line += " from " + peer.address();
  const auto found = peers_.find(&peer);
  if (found != peers_.end() && found->second.room != nullptr) {
    line += " in room " + ShortCode(found->second.room->code);
  }
  log_(line);
}

void Lobby::Handle(Peer& peer, const online::ClientMessage& message, Clock::time_point now) {
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, online::CreateRoom>) {
          Create(peer, now);
        } else if constexpr (std::is_same_v<T, online::JoinRoom>) {
          Join(peer, m, now);
        } else if constexpr (std::is_same_v<T, online::ResumeSeat>) {
          Resume(peer, m, now);
        } else {
          Act(peer, message, now);
        }
      },
      message);
}

std::optional<ErrorCode> Lobby::RoomLimits(Peer& peer) const {
  const auto found = rooms_of_address_.find(AddressGroup(peer.address()));
  if (found != rooms_of_address_.end() && found->second >= settings_.rooms_per_address) {
    return ErrorCode::TooManyRooms;
  }
  if (rooms_.size() >= settings_.max_rooms) return ErrorCode::ServerFull;
  return std::nullopt;
}

Lobby::Room& Lobby::AddRoom(std::string code, const std::string& address, online::OnlineGame game,
                            Clock::time_point now) {
  auto room = std::make_unique<Room>(code, address, std::move(game));
  room->last_activity = now;
  room->empty_since = now;
  Room& added = *room;
  rooms_.emplace(std::move(code), std::move(room));
  ++rooms_of_address_[address];
  return added;
}

void Lobby::Create(Peer& peer, Clock::time_point now) {
  if (peers_[&peer].room != nullptr) return Refuse(peer, ErrorCode::AlreadyInRoom, "create");
  // Another worker counts this address's rooms: only a connection opened for no room reaches it.
  if (!place_.HomesAddress(AddressGroup(peer.address()))) {
    return Refuse(peer, ErrorCode::BadMessage, "create");
  }
  if (const auto limit = RoomLimits(peer)) return Refuse(peer, *limit, "create");
  std::string code = RandomRoomCode(settings_.room_prefix);
  while (rooms_.count(code) != 0) code = RandomRoomCode(settings_.room_prefix);
  Room& room = AddRoom(code, AddressGroup(peer.address()),
                       online::OnlineGame(RandomSeed(), online::kFirstGameStonesPerPit), now);
  ++counts_.games;
  log_("room " + ShortCode(code) + " created by " + peer.address());
  TakeSeat(peer, room, Seat::First, now);
  Broadcast(room);
}

void Lobby::Join(Peer& peer, const online::JoinRoom& join, Clock::time_point now) {
  if (peers_[&peer].room != nullptr) return Refuse(peer, ErrorCode::AlreadyInRoom, "join");
  const auto found = rooms_.find(join.room);
  if (found == rooms_.end()) return Refuse(peer, ErrorCode::NoSuchRoom, "join");
  Room& room = *found->second;
  if (room.hold(Seat::Second).presence != Presence::Open) {
    return Refuse(peer, ErrorCode::RoomFull, "join");
  }
  room.joined = true;
  log_("room " + ShortCode(room.code) + " joined by " + peer.address());
  TakeSeat(peer, room, Seat::Second, now);
  Broadcast(room);
}

void Lobby::Resume(Peer& peer, const online::ResumeSeat& resume, Clock::time_point now) {
  if (peers_[&peer].room != nullptr) return Refuse(peer, ErrorCode::AlreadyInRoom, "resume");
  if (!keys_.TokenMatches(resume.room, resume.seat, resume.token)) {
    return Refuse(peer, ErrorCode::BadToken, "resume");
  }
  if (resume.record && !keys_.ProofMatches(resume.room, *resume.record)) {
    return Refuse(peer, ErrorCode::BadRecord, "resume");
  }
  const auto found = rooms_.find(resume.room);
  if (found != rooms_.end()) {
    Room& room = *found->second;
    SeatHold& hold = room.hold(resume.seat);
    if (hold.presence == Presence::Gone) return Refuse(peer, ErrorCode::SeatGivenUp, "resume");
    if (resume.record) {
      if (const auto fault = Reconcile(room, resume.seat, *resume.record)) {
        return Refuse(peer, *fault, "resume");
      }
    }
    if (hold.peer != nullptr) {
      // The player came back on a new connection before the old one was found dead.
      Peer& old = *hold.peer;
      peers_[&old].room = nullptr;
      peers_[&old].seatless_since = now;
      hold.peer = nullptr;
      old.Drop();
    }
    if (resume.seat == Seat::Second) room.joined = true;
    if (room.awaited == resume.seat) room.awaited.reset();
    log_("room " + ShortCode(room.code) + " seat " +
         std::to_string(online::SeatNumber(resume.seat)) + " resumed by " + peer.address());
    TakeSeat(peer, room, resume.seat, now);
    Broadcast(room);
    return;
  }
  // A room of another worker is taken back there only, from a connection opened for it.
  if (!resume.record || !place_.HoldsRoom(resume.room)) {
    return Refuse(peer, ErrorCode::NoSuchRoom, "resume");
  }
  const online::GameRecord& record = *resume.record;
  if (const auto limit = RoomLimits(peer)) return Refuse(peer, *limit, "resume");
  std::optional<online::OnlineGame> game =
      online::OnlineGame::Replay(record.seed, record.stones, record.moves);
  if (!game) return Refuse(peer, ErrorCode::BadRecord, "resume");
  Room& room = AddRoom(resume.room, AddressGroup(peer.address()), std::move(*game), now);
  room.seq = record.seq;
  room.game_number = record.game;
  room.next_stones = record.next_stones;
  room.joined = record.joined || resume.seat == Seat::Second;
  const Seat other = online::OtherSeat(resume.seat);
  if (other == Seat::First || room.joined) {
    room.hold(other).presence = Presence::Away;
    room.hold(other).away_since = now;
    room.awaited = other;
  }
  log_("room " + ShortCode(room.code) + " taken back from a record of seat " +
       std::to_string(online::SeatNumber(resume.seat)) + " at move " +
       std::to_string(record.moves.size()) + " by " + peer.address());
  TakeSeat(peer, room, resume.seat, now);
  Broadcast(room);
}

std::optional<ErrorCode> Lobby::Reconcile(Room& room, online::Seat seat,
                                          const online::GameRecord& record) {
  if (record.game < room.game_number) return std::nullopt;  // an older game: the client catches up
  const std::vector<PositionIndex>& held = room.game.moves();
  if (record.game == room.game_number) {
    if (record.seed != room.game.seed() || record.stones != room.game.stones_per_pit()) {
      return ErrorCode::RecordMismatch;
    }
    const std::size_t common = std::min(held.size(), record.moves.size());
    if (!std::equal(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(common),
                    record.moves.begin())) {
      return ErrorCode::RecordMismatch;
    }
    if (record.moves.size() <= held.size()) return std::nullopt;
  }
  // The record is further on than the room: only a room taken back may learn from it, and
  // only from the seat it waits for.
  if (room.awaited != seat) return ErrorCode::RecordMismatch;
  std::optional<online::OnlineGame> game =
      online::OnlineGame::Replay(record.seed, record.stones, record.moves);
  if (!game) return ErrorCode::BadRecord;
  room.game = std::move(*game);
  room.game_number = record.game;
  room.next_stones = record.next_stones;
  room.seq = std::max(room.seq, record.seq);
  room.joined = room.joined || record.joined;
  return std::nullopt;
}

void Lobby::Act(Peer& peer, const online::ClientMessage& message, Clock::time_point now) {
  const PeerState& state = peers_[&peer];
  const std::string_view type = online::TypeName(message);
  if (state.room == nullptr) return Refuse(peer, ErrorCode::NotInRoom, type);
  Room& room = *state.room;
  const Seat seat = state.seat;
  if (std::holds_alternative<online::LeaveRoom>(message)) {
    log_("room " + ShortCode(room.code) + " left by seat " +
         std::to_string(online::SeatNumber(seat)));
    room.hold(seat).presence = Presence::Gone;
    Unseat(peer, now);
    Broadcast(room);
    if (HoldsNoSeat(room)) EndRoom(room, "both players left", now);
    return;
  }
  if (room.awaited) return Refuse(peer, ErrorCode::WaitingForFriend, type);
  if (const auto* move = std::get_if<online::PlayPit>(&message)) {
    if (move->game != room.game_number || move->ply != room.game.moves().size()) {
      return Refuse(peer, ErrorCode::Stale, type);
    }
    if (const auto fault = ErrorOfVerdict(room.game.Judge(seat, move->pit))) {
      return Refuse(peer, *fault, type);
    }
    room.game.Play(move->pit);
    ++counts_.moves;
  } else if (std::holds_alternative<online::NewGame>(message)) {
    room.game = online::OnlineGame(RandomSeed(), room.next_stones);
    ++room.game_number;
    ++counts_.games;
  } else if (const auto* choice = std::get_if<online::ChooseStones>(&message)) {
    room.next_stones = choice->count;
  }
  room.last_activity = now;
  Broadcast(room);
}

void Lobby::TakeSeat(Peer& peer, Room& room, online::Seat seat, Clock::time_point now) {
  SeatHold& hold = room.hold(seat);
  hold.peer = &peer;
  hold.presence = Presence::Here;
  PeerState& state = peers_[&peer];
  state.room = &room;
  state.seat = seat;
  room.last_activity = now;
  peer.Deliver(online::Serialise(
      online::ServerMessage{online::Welcome{room.code, seat, keys_.Token(room.code, seat)}}));
}

void Lobby::Unseat(Peer& peer, Clock::time_point now) {
  PeerState& state = peers_[&peer];
  if (state.room == nullptr) return;
  Room& room = *state.room;
  SeatHold& hold = room.hold(state.seat);
  hold.peer = nullptr;
  if (hold.presence == Presence::Here) {
    hold.presence = Presence::Away;
    hold.away_since = now;
  }
  if (!room.AnyoneHere()) room.empty_since = now;
  state.room = nullptr;
  state.seatless_since = now;
}

void Lobby::Depart(Peer& peer, Clock::time_point now) {
  const auto found = peers_.find(&peer);
  if (found == peers_.end()) return;
  Room* room = found->second.room;
  if (room != nullptr) {
    log_("room " + ShortCode(room->code) + " seat " +
         std::to_string(online::SeatNumber(found->second.seat)) + " lost its connection");
    Unseat(peer, now);
    Broadcast(*room);
  }
  peers_.erase(&peer);
}

bool Lobby::HoldsNoSeat(const Room& room) const {
  return std::all_of(room.seats.begin(), room.seats.end(), [](const SeatHold& h) {
    return h.presence == Presence::Open || h.presence == Presence::Gone;
  });
}

void Lobby::Broadcast(Room& room) {
  ++room.seq;
  online::RoomState state;
  online::GameRecord& record = state.record;
  record.seq = room.seq;
  record.game = room.game_number;
  record.seed = room.game.seed();
  record.stones = room.game.stones_per_pit();
  record.next_stones = room.next_stones;
  record.joined = room.joined;
  record.moves = room.game.moves();
  record.proof = keys_.Proof(room.code, record);
  state.turn = room.game.ToMove();
  state.over = room.game.Over();
  state.presence = {room.seats[0].presence, room.seats[1].presence};
  state.board = room.game.Counts();
  const std::string text = online::Serialise(online::ServerMessage{state});
  for (SeatHold& hold : room.seats) {
    if (hold.peer != nullptr) hold.peer->Deliver(text);
  }
}

void Lobby::EndRoom(Room& room, std::string_view why, Clock::time_point now) {
  for (SeatHold& hold : room.seats) {
    if (hold.peer == nullptr) continue;
    PeerState& state = peers_[hold.peer];
    state.room = nullptr;
    state.seatless_since = now;
    hold.peer->Deliver(
        online::Serialise(online::ServerMessage{online::Refusal{ErrorCode::RoomEnded, ""}}));
    hold.peer = nullptr;
  }
  log_("room " + ShortCode(room.code) + " ended: " + std::string(why));
  const auto counted = rooms_of_address_.find(room.address);
  if (counted != rooms_of_address_.end() && --counted->second == 0) {
    rooms_of_address_.erase(counted);
  }
  const std::string code = room.code;
  rooms_.erase(code);
}

void Lobby::Sweep(Clock::time_point now) {
  std::vector<std::pair<Room*, std::string_view>> ending;
  for (auto& [code, room_pointer] : rooms_) {
    Room& room = *room_pointer;
    bool changed = false;
    for (const Seat seat : online::kSeats) {
      SeatHold& hold = room.hold(seat);
      if (hold.presence == Presence::Away &&
          now - hold.away_since >= Seconds(settings_.seat_grace_seconds)) {
        hold.presence = Presence::Gone;
        if (room.awaited == seat) room.awaited.reset();
        changed = true;
      }
    }
    if (changed) {
      log_("room " + ShortCode(room.code) + " gave up a seat whose grace was over");
      Broadcast(room);
    }
    if (HoldsNoSeat(room)) {
      ending.emplace_back(&room, "no seat held");
    } else if (!room.AnyoneHere() &&
               now - room.empty_since >= Seconds(settings_.empty_room_seconds)) {
      ending.emplace_back(&room, "both seats empty");
    } else if (now - room.last_activity >= Seconds(settings_.idle_room_seconds)) {
      ending.emplace_back(&room, "idle");
    }
  }
  for (const auto& [room, why] : ending) EndRoom(*room, why, now);
  for (auto& [peer, state] : peers_) {
    if (state.room == nullptr && !state.dropped &&
        now - state.seatless_since >= Seconds(settings_.lobby_seconds)) {
      // Dropped once: the connection's end removes it.
      state.dropped = true;
      log_("dropped " + peer->address() + ": no seat taken in time");
      peer->Drop();
    }
  }
}

LobbyCounts Lobby::Counts() const {
  LobbyCounts counts = counts_;
  counts.rooms = rooms_.size();
  for (const auto& [code, room] : rooms_) {
    for (const SeatHold& hold : room->seats) {
      if (hold.presence == Presence::Here) ++counts.seats_here;
      if (hold.presence == Presence::Away) ++counts.seats_away;
    }
  }
  return counts;
}

}  // namespace tumbrix::server
