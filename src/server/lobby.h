// The rooms of one server and the seats in them. It knows nothing of sockets: a connection is
// a Peer, and time is given to it, so that the whole logic runs the same in a test.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "online/protocol.h"
#include "server/seat_keys.h"
#include "server/settings.h"
#include "server/worker_place.h"

namespace tumbrix::server {

using Clock = std::chrono::steady_clock;

// The addresses that count as one client for the rooms it may hold: an IPv4 address (also when
// mapped into IPv6), or an IPv6 address's /64.
std::string AddressGroup(std::string_view address);

class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Deliver(std::string text) = 0;
  // Ends the connection once what is queued has gone out.
  virtual void Drop() = 0;
  // The client's address, as the connection or a trusted proxy tells it.
  virtual const std::string& address() const = 0;
};

// One line a room and a refusal; never a token, and a room by the start of its code only.
using LogLine = std::function<void(const std::string&)>;

struct LobbyCounts {
  std::size_t rooms = 0;
  std::size_t seats_here = 0;
  std::size_t seats_away = 0;
  std::uint64_t games = 0;
  std::uint64_t moves = 0;
  std::uint64_t refusals = 0;
};

class Lobby {
 public:
  // `place` says which rooms and which clients' new rooms are this lobby's, among workers.
  Lobby(const ServerSettings& settings, const SeatKeys& keys, LogLine log, WorkerPlace place = {});
  ~Lobby();

  void Arrive(Peer& peer, Clock::time_point now);
  void Receive(Peer& peer, std::string_view text, Clock::time_point now);
  // The connection is gone: its seat, if any, is held for the grace period.
  void Depart(Peer& peer, Clock::time_point now);
  // One error to the client and one log line.
  void Refuse(Peer& peer, online::ErrorCode code, std::string_view refused);
  // The log line and the count of a refusal whose error the connection itself carries.
  void NoteRefusal(Peer& peer, online::ErrorCode code, std::string_view refused);
  // Gives up seats whose grace is over, ends rooms left empty or idle, drops seatless peers.
  void Sweep(Clock::time_point now);

  LobbyCounts Counts() const;

 private:
  struct Room;
  struct PeerState {
    Room* room = nullptr;
    online::Seat seat = online::Seat::First;
    Clock::time_point seatless_since;
    bool dropped = false;
  };

  void Handle(Peer& peer, const online::ClientMessage& message, Clock::time_point now);
  void Create(Peer& peer, Clock::time_point now);
  void Join(Peer& peer, const online::JoinRoom& join, Clock::time_point now);
  void Resume(Peer& peer, const online::ResumeSeat& resume, Clock::time_point now);
  void Act(Peer& peer, const online::ClientMessage& message, Clock::time_point now);
  std::optional<online::ErrorCode> Reconcile(Room& room, online::Seat seat,
                                             const online::GameRecord& record);
  std::optional<online::ErrorCode> RoomLimits(Peer& peer) const;
  Room& AddRoom(std::string code, const std::string& address, online::OnlineGame game,
                Clock::time_point now);
  void TakeSeat(Peer& peer, Room& room, online::Seat seat, Clock::time_point now);
  void Unseat(Peer& peer, Clock::time_point now);
  void Broadcast(Room& room);
  void EndRoom(Room& room, std::string_view why, Clock::time_point now);
  bool HoldsNoSeat(const Room& room) const;

  const ServerSettings& settings_;
  const SeatKeys& keys_;
  LogLine log_;
  WorkerPlace place_;
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
  std::unordered_map<Peer*, PeerState> peers_;
  std::unordered_map<std::string, std::size_t> rooms_of_address_;
  LobbyCounts counts_;
};

}  // namespace tumbrix::server
