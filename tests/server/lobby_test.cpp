// The lobby's clock-driven ends on virtual time: a seat's grace, a room left empty or idle, a
// seatless connection; and the records it takes and refuses for a room it holds.
#include "server/lobby.h"

#include <gtest/gtest.h>

#include <deque>

namespace tumbrix::server {
namespace {

using online::ErrorCode;
using online::Presence;
using online::Seat;

class RecordingPeer final : public Peer {
 public:
  RecordingPeer() = default;
  explicit RecordingPeer(std::string address) : address_(std::move(address)) {}
  void Deliver(std::string text) override { heard.push_back(std::move(text)); }
  void Drop() override { dropped = true; }
  const std::string& address() const override { return address_; }

  online::ServerMessage Next() {
    EXPECT_FALSE(heard.empty());
    if (heard.empty()) return online::Refusal{ErrorCode::BadMessage, "nothing"};
    const std::optional<online::ServerMessage> message = online::ParseServerMessage(heard.front());
    heard.pop_front();
    EXPECT_TRUE(message);
    return message.value_or(online::Refusal{ErrorCode::BadMessage, "unreadable"});
  }
  online::RoomState LastState() {
    std::optional<online::RoomState> last;
    while (!heard.empty()) {
      const online::ServerMessage message = Next();
      if (const auto* state = std::get_if<online::RoomState>(&message)) last = *state;
    }
    EXPECT_TRUE(last);
    return last.value_or(online::RoomState{});
  }
  std::string LastError() {
    std::string name;
    while (!heard.empty()) {
      const online::ServerMessage message = Next();
      if (const auto* refusal = std::get_if<online::Refusal>(&message)) {
        name = online::ErrorName(refusal->code);
      }
    }
    return name;
  }

  std::deque<std::string> heard;
  bool dropped = false;

 private:
  std::string address_ = "192.0.2.1";
};

class LobbyTest : public ::testing::Test {
 protected:
  LobbyTest() {
    settings_.seat_grace_seconds = 10;
    settings_.empty_room_seconds = 5;
    settings_.idle_room_seconds = 100;
    settings_.lobby_seconds = 20;
  }

  Clock::time_point At(double seconds) const {
    return start_ +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  void Say(RecordingPeer& peer, const online::ClientMessage& message, double seconds = 0) {
    lobby_.Receive(peer, online::Serialise(message), At(seconds));
  }
  // A room with both seats taken at time 0.
  online::Welcome MakeRoom() {
    lobby_.Arrive(first_, At(0));
    lobby_.Arrive(second_, At(0));
    Say(first_, online::CreateRoom{});
    const online::Welcome welcome = std::get<online::Welcome>(first_.Next());
    Say(second_, online::JoinRoom{welcome.room});
    second_welcome_ = std::get<online::Welcome>(second_.Next());
    first_.heard.clear();
    second_.heard.clear();
    return welcome;
  }

  ServerSettings settings_;
  SeatKeys keys_{"the lobby test's secret"};
  std::vector<std::string> log_;
  Lobby lobby_{settings_, keys_, [this](const std::string& line) { log_.push_back(line); }};
  Clock::time_point start_ = Clock::now();
  RecordingPeer first_;
  RecordingPeer second_;
  online::Welcome second_welcome_;
};

TEST_F(LobbyTest, ASeatIsHeldThroughItsGraceAndGivenUpAfter) {
  MakeRoom();
  lobby_.Depart(second_, At(1));
  EXPECT_EQ(first_.LastState().presence[1], Presence::Away);
  lobby_.Sweep(At(10.9));
  EXPECT_TRUE(first_.heard.empty());
  lobby_.Sweep(At(11));
  EXPECT_EQ(first_.LastState().presence[1], Presence::Gone);
}

TEST_F(LobbyTest, ARoomWithBothSeatsEmptyEndsAfterItsTime) {
  MakeRoom();
  lobby_.Depart(first_, At(1));
  lobby_.Depart(second_, At(2));
  lobby_.Sweep(At(6.9));
  EXPECT_EQ(lobby_.Counts().rooms, 1u);
  lobby_.Sweep(At(7));
  EXPECT_EQ(lobby_.Counts().rooms, 0u);
}

TEST_F(LobbyTest, AnIdleRoomEndsAndItsPlayersAreTold) {
  MakeRoom();
  lobby_.Sweep(At(99));
  EXPECT_EQ(lobby_.Counts().rooms, 1u);
  lobby_.Sweep(At(100));
  EXPECT_EQ(lobby_.Counts().rooms, 0u);
  EXPECT_EQ(first_.LastError(), "room_ended");
  EXPECT_EQ(second_.LastError(), "room_ended");
}

TEST_F(LobbyTest, PlayKeepsARoomFromIdling) {
  const online::Welcome welcome = MakeRoom();
  Say(first_, online::ChooseStones{4}, 60);
  lobby_.Sweep(At(140));
  EXPECT_EQ(lobby_.Counts().rooms, 1u);
  lobby_.Sweep(At(160));
  EXPECT_EQ(lobby_.Counts().rooms, 0u);
  EXPECT_FALSE(welcome.room.empty());
}

TEST_F(LobbyTest, AConnectionThatTakesNoSeatIsDroppedOnce) {
  RecordingPeer idler;
  lobby_.Arrive(idler, At(0));
  lobby_.Sweep(At(19));
  EXPECT_FALSE(idler.dropped);
  lobby_.Sweep(At(20));
  EXPECT_TRUE(idler.dropped);
}

TEST_F(LobbyTest, ARoomItHoldsLearnsNothingNewFromARecord) {
  const online::Welcome welcome = MakeRoom();
  Say(first_, online::PlayPit{1, 0, 10});
  const online::RoomState state = first_.LastState();
  second_.heard.clear();

  struct RecordCase {
    std::string name;
    std::function<void(online::GameRecord&)> change;
    std::string expected;
  };
  const std::vector<RecordCase> cases = {
      {"the same record", [](online::GameRecord&) {}, ""},
      {"a record a move behind", [](online::GameRecord& r) { r.moves.clear(); }, ""},
      {"an earlier game", [](online::GameRecord& r) { r.game = 1; }, ""},
      {"a record further on",
       [](online::GameRecord& r) { r.moves.push_back(r.moves.back() == 10 ? 3 : 10); },
       "record_mismatch"},
      {"another seed", [](online::GameRecord& r) { r.seed ^= 1; }, "record_mismatch"},
      {"a later game", [](online::GameRecord& r) { r.game = 2; }, "record_mismatch"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    online::GameRecord record = state.record;
    c.change(record);
    record.proof = keys_.Proof(welcome.room, record);
    RecordingPeer back;
    lobby_.Arrive(back, At(1));
    Say(back, online::ResumeSeat{welcome.room, Seat::Second, second_welcome_.token, record}, 1);
    const std::string error = back.LastError();
    EXPECT_EQ(error, c.expected);
    if (error.empty()) {
      // Taken over: give the seat back to the test's own peer.
      Say(second_, online::ResumeSeat{welcome.room, Seat::Second, second_welcome_.token, {}}, 1);
    }
    lobby_.Depart(back, At(1));
    // Whatever came, the room's game is as it was.
    Say(first_, online::ChooseStones{3}, 1);
    EXPECT_EQ(second_.LastState().record.moves, state.record.moves);
  }
}

TEST_F(LobbyTest, ARoomTakenBackWaitsForTheOtherSeatOnlyThroughItsGrace) {
  const online::Welcome welcome = MakeRoom();
  // Three stones from pit 10 end in pit 13: Player #2 to move.
  Say(first_, online::PlayPit{1, 0, 10});
  const online::GameRecord record = first_.LastState().record;
  const online::ClientMessage resume =
      online::ResumeSeat{welcome.room, Seat::First, welcome.token, record};
  const online::ClientMessage move = online::PlayPit{1, 1, 12};

  // Another server with the same secret, which has never held the room.
  Lobby restarted(settings_, keys_, [](const std::string&) {});
  RecordingPeer back;
  restarted.Arrive(back, At(1));
  restarted.Receive(back, online::Serialise(resume), At(1));
  const online::RoomState state = back.LastState();
  EXPECT_EQ(state.record.moves, record.moves);
  EXPECT_EQ(state.turn, Seat::Second);
  EXPECT_EQ(state.presence, (std::array{Presence::Here, Presence::Away}));
  restarted.Receive(back, online::Serialise(move), At(2));
  EXPECT_EQ(back.LastError(), "waiting_for_friend");

  // Coming back again on a new connection does not end the wait.
  RecordingPeer again;
  restarted.Arrive(again, At(3));
  restarted.Receive(again, online::Serialise(resume), At(3));
  restarted.Depart(back, At(3));
  again.heard.clear();
  restarted.Receive(again, online::Serialise(move), At(4));
  EXPECT_EQ(again.LastError(), "waiting_for_friend");

  // The friend's grace over, the room goes on without its record: the move is now judged.
  restarted.Sweep(At(1 + settings_.seat_grace_seconds));
  EXPECT_EQ(again.LastState().presence[1], Presence::Gone);
  restarted.Receive(again, online::Serialise(move), At(12));
  EXPECT_EQ(again.LastError(), "not_your_turn");
}

TEST(AddressGroup, CountsAnIpv6SubscriberByItsSlash64) {
  EXPECT_EQ(AddressGroup("192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(AddressGroup("::ffff:192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(AddressGroup("2001:db8:1:2:aaaa:bbbb:cccc:dddd"), "2001:db8:1:2::/64");
  EXPECT_EQ(AddressGroup("2001:db8:1:2::1"), AddressGroup("2001:db8:1:2:ffff::9"));
  EXPECT_NE(AddressGroup("2001:db8:1:2::1"), AddressGroup("2001:db8:1:3::1"));
}

TEST_F(LobbyTest, RoomsFromOneSlash64AreCountedTogether) {
  settings_.rooms_per_address = 2;
  std::vector<std::unique_ptr<RecordingPeer>> peers;
  auto create = [&](const std::string& address) {
    peers.push_back(std::make_unique<RecordingPeer>(address));
    lobby_.Arrive(*peers.back(), At(0));
    Say(*peers.back(), online::CreateRoom{});
    return peers.back()->LastError();
  };
  EXPECT_EQ(create("2001:db8:0:1::1"), "");
  EXPECT_EQ(create("2001:db8:0:1::2"), "");
  EXPECT_EQ(create("2001:db8:0:1:ffff::3"), "too_many_rooms");
  EXPECT_EQ(create("2001:db8:0:2::1"), "");
  EXPECT_EQ(lobby_.Counts().rooms, 3u);
}

TEST_F(LobbyTest, NoLogLineHoldsATokenOrAWholeCode) {
  const online::Welcome welcome = MakeRoom();
  RecordingPeer stranger;
  lobby_.Arrive(stranger, At(0));
  Say(stranger, online::JoinRoom{welcome.room});
  Say(stranger, online::ResumeSeat{welcome.room, Seat::First, second_welcome_.token, {}});
  lobby_.Depart(first_, At(1));
  ASSERT_FALSE(log_.empty());
  for (const std::string& line : log_) {
    EXPECT_EQ(line.find(welcome.token), std::string::npos) << line;
    EXPECT_EQ(line.find(second_welcome_.token), std::string::npos) << line;
    EXPECT_EQ(line.find(welcome.room), std::string::npos) << line;
  }
  EXPECT_EQ(lobby_.Counts().refusals, 2u);
}

}  // namespace
}  // namespace tumbrix::server
