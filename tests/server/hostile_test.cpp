// Hostile clients, each refused with its error: nothing is played, the server goes on serving,
// and neither the room under attack nor another room hears a thing of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "server/room_fixture.h"
#include "server/server_process.h"
#include "support/case_name.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {
namespace {

using online::Seat;

constexpr char kSecret[] = "the hostile cases' secret";

// Two rooms under way. In the first, Player #1 has moved once and moves again (the last stone
// went into its store), so that its row has an empty pit.
struct Scene {
  unsigned short port = 0;
  RoomPair attacked;
  RoomPair bystanders;
  online::OnlineGame local{0, 3};
  PositionIndex empty_pit = 0;

  SeatedClient& mover() { return attacked.Seat(local.ToMove()); }
  SeatedClient& waiter() { return attacked.Seat(online::OtherSeat(local.ToMove())); }
  online::PlayPit Move(PositionIndex pit) { return MoveMessage(mover().last, pit); }
};

std::string Refused(PlayClient& client) {
  return std::string(online::ErrorName(client.ExpectRefusal().code));
}

std::string Closed(PlayClient& client) {
  const std::optional<int> code = client.WaitForClose();
  return code ? "closed " + std::to_string(*code) : "still open";
}

std::string Random(std::size_t length, char digit) { return std::string(length, digit); }

struct HostileCase {
  std::string name;
  std::function<std::string(Scene&)> act;
  std::string expected;
};

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      {"malformed_frame",
       [](Scene& s) {
         PlayClient client(s.port);
         // A frame from a client without a mask, as no WebSocket client may send.
         client.SendRaw(std::string("\x81\x05hello", 7));
         return Closed(client);
       },
       "closed 1002"},
      {"malformed_message",
       [](Scene& s) {
         PlayClient client(s.port);
         client.SendText("{\"v\":1,\"type\":\"join\",\"room\":");
         return Refused(client);
       },
       "bad_message"},
      {"binary_message",
       [](Scene& s) {
         PlayClient client(s.port);
         client.SendBinary(online::Serialise(online::JoinRoom{s.attacked.first.welcome.room}));
         return Refused(client);
       },
       "bad_message"},
      {"wrong_protocol_version",
       [](Scene& s) {
         PlayClient client(s.port);
         client.SendText(R"({"v":2,"type":"join","room":")" + s.attacked.first.welcome.room +
                         "\"}");
         return Refused(client);
       },
       "bad_version"},
      {"oversized_message",
       [](Scene& s) {
         PlayClient client(s.port);
         client.SendText(R"({"v":1,"type":"create","pad":")" + std::string(9000, 'x') + "\"}");
         return Closed(client);
       },
       "closed 1009"},
      {"flood",
       [](Scene& s) {
         PlayClient client(s.port);
         for (int i = 0; i < 3000 && !client.closed(); ++i) client.Send(online::NewGame{});
         bool flood_refused = false;
         while (const std::optional<std::string> text = client.ReceiveText()) {
           flood_refused = flood_refused || text->find("too_many_messages") != std::string::npos;
         }
         return flood_refused && client.closed() ? std::string("too_many_messages, closed")
                                                 : std::string("not refused");
       },
       "too_many_messages, closed"},
      {"third_player",
       [](Scene& s) {
         PlayClient client(s.port);
         client.Send(online::JoinRoom{s.attacked.first.welcome.room});
         return Refused(client);
       },
       "room_full"},
      {"wrong_token",
       [](Scene& s) {
         PlayClient client(s.port);
         client.Send(online::ResumeSeat{s.attacked.first.welcome.room,
                                        Seat::First,
                                        Random(online::kKeyedHashLength, '7'),
                                        {}});
         return Refused(client);
       },
       "bad_token"},
      {"other_seats_token",
       [](Scene& s) {
         PlayClient client(s.port);
         client.Send(online::ResumeSeat{
             s.attacked.first.welcome.room, Seat::First, s.attacked.second.welcome.token, {}});
         return Refused(client);
       },
       "bad_token"},
      {"other_rooms_token",
       [](Scene& s) {
         PlayClient client(s.port);
         client.Send(online::ResumeSeat{
             s.attacked.first.welcome.room, Seat::First, s.bystanders.first.welcome.token, {}});
         return Refused(client);
       },
       "bad_token"},
      {"record_with_a_move_changed",
       [](Scene& s) {
         PlayClient client(s.port);
         online::GameRecord record = s.attacked.first.last.record;
         record.moves[0] = static_cast<PositionIndex>(record.moves[0] == 8 ? 9 : 8);
         client.Send(online::ResumeSeat{s.attacked.first.welcome.room, Seat::First,
                                        s.attacked.first.welcome.token, record});
         return Refused(client);
       },
       "bad_record"},
      {"move_out_of_turn",
       [](Scene& s) {
         SeatedClient& waiter = s.waiter();
         const PositionIndex own_pit = waiter.welcome.seat == Seat::First ? 9 : 2;
         waiter.client->Send(MoveMessage(waiter.last, own_pit));
         return Refused(*waiter.client);
       },
       "not_your_turn"},
      {"empty_pit",
       [](Scene& s) {
         s.mover().client->Send(s.Move(s.empty_pit));
         return Refused(*s.mover().client);
       },
       "empty_pit"},
      {"a_store",
       [](Scene& s) {
         s.mover().client->Send(s.Move(StoreOf(online::SideOfSeat(s.local.ToMove()))));
         return Refused(*s.mover().client);
       },
       "not_your_pit"},
      {"move_for_the_other_seat",
       [](Scene& s) {
         const PositionIndex other_row = s.local.ToMove() == Seat::First ? 3 : 10;
         s.mover().client->Send(s.Move(other_row));
         return Refused(*s.mover().client);
       },
       "not_your_pit"},
      {"move_for_a_passed_position",
       [](Scene& s) {
         online::PlayPit move = s.Move(LegalPit(s.local));
         --move.ply;
         s.mover().client->Send(move);
         return Refused(*s.mover().client);
       },
       "stale"},
      {"move_without_a_seat",
       [](Scene& s) {
         PlayClient client(s.port);
         client.Send(s.Move(LegalPit(s.local)));
         return Refused(client);
       },
       "not_in_room"},
      {"room_that_does_not_exist",
       [](Scene& s) {
         PlayClient client(s.port);
         client.Send(online::JoinRoom{Random(online::kRoomCodeLength, 'c')});
         return Refused(client);
       },
       "no_such_room"},
      {"second_room_for_a_seat",
       [](Scene& s) {
         s.waiter().client->Send(online::CreateRoom{});
         return Refused(*s.waiter().client);
       },
       "already_in_room"},
  };
  return cases;
}

class HostileClients : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override { std::filesystem::create_directory(scratch_ / "web"); }
  ScratchFolder scratch_;
};

TEST_P(HostileClients, AreRefusedAndTouchNothing) {
  ServerProcess server(scratch_, With(), kSecret);
  Scene scene;
  scene.port = server.port();
  scene.attacked = MakeRoom(scene.port);
  scene.bystanders = MakeRoom(scene.port);
  scene.local = LocalGame(scene.attacked.first.last);
  for (PositionIndex pit = 8; pit <= 13; ++pit) {
    online::OnlineGame trial = scene.local;
    trial.Play(pit);
    if (trial.ToMove() == Seat::First) {
      scene.empty_pit = pit;
      break;
    }
  }
  ASSERT_NE(scene.empty_pit, 0) << "no opening move goes again";
  PlayAndCheck(scene.attacked, scene.local, scene.empty_pit);

  EXPECT_EQ(GetParam().act(scene), GetParam().expected);

  // Nothing was played nor told: each room's next state follows its last one, with one move.
  PlayAndCheck(scene.attacked, scene.local, LegalPit(scene.local));
  online::OnlineGame bystanders = LocalGame(scene.bystanders.first.last);
  PlayAndCheck(scene.bystanders, bystanders, LegalPit(bystanders));
  // The server still serves.
  EXPECT_EQ(CreateRoom(scene.port).welcome.seat, Seat::First);
  const std::string log = server.Log();
  for (const RoomPair* pair : {&scene.attacked, &scene.bystanders}) {
    EXPECT_EQ(log.find(pair->first.welcome.token), std::string::npos);
    EXPECT_EQ(log.find(pair->second.welcome.token), std::string::npos);
  }
  EXPECT_NE(log.find("refused "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Server, HostileClients, ::testing::ValuesIn(Cases()), CaseName());

class RoomsFromOneAddress : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(scratch_ / "web"); }
  ScratchFolder scratch_;
};

TEST_F(RoomsFromOneAddress, AreLimitedBehindATrustedProxy) {
  ServerProcess server(scratch_,
                       {"--trusted-proxy=127.0.0.1", "--rooms-per-address=20",
                        "--messages-per-second=100000", "--message-burst=100000"},
                       kSecret);
  std::vector<SeatedClient> rooms;
  for (int i = 0; i < 20; ++i) rooms.push_back(CreateRoom(server.port(), "198.51.100.7"));
  PlayClient greedy(server.port(), "198.51.100.7");
  int refused = 0;
  for (int i = 20; i < 1000; ++i) {
    greedy.Send(online::CreateRoom{});
    if (greedy.ExpectRefusal().code == online::ErrorCode::TooManyRooms) ++refused;
  }
  EXPECT_EQ(refused, 980);
  // Another address, and the proxy's own, are not held back.
  EXPECT_EQ(CreateRoom(server.port(), "198.51.100.8").welcome.seat, Seat::First);
  EXPECT_EQ(CreateRoom(server.port()).welcome.seat, Seat::First);
  EXPECT_EQ(server.Status("rooms"), 22);
  EXPECT_EQ(server.Status("refusals"), 980);
  // An ended room frees its place.
  rooms.back().client->Send(online::LeaveRoom{});
  EXPECT_TRUE(WaitFor([&] { return server.Status("rooms") == 21; }));
  EXPECT_EQ(CreateRoom(server.port(), "198.51.100.7").welcome.seat, Seat::First);
}

TEST_F(RoomsFromOneAddress, AreCountedByTheForwardedAddressOnEveryNetwork) {
  // Bound to every network, the server sees 127.0.0.1 mapped into IPv6: still the proxy.
  ServerProcess server(
      scratch_, {"--address=::", "--trusted-proxy=127.0.0.1", "--rooms-per-address=1"}, kSecret);
  CreateRoom(server.port(), "198.51.100.1");
  CreateRoom(server.port(), "198.51.100.2");
  PlayClient again(server.port(), "198.51.100.2");
  again.Send(online::CreateRoom{});
  EXPECT_EQ(again.ExpectRefusal().code, online::ErrorCode::TooManyRooms);
  EXPECT_NE(server.Log().find("refused too_many_rooms (create) from 198.51.100.2"),
            std::string::npos);
}

TEST_F(RoomsFromOneAddress, AreCountedByTheConnectionWhenNoProxyIsTrusted) {
  ServerProcess server(scratch_, {"--rooms-per-address=2"}, kSecret);
  CreateRoom(server.port(), "198.51.100.1");
  CreateRoom(server.port(), "198.51.100.2");
  PlayClient client(server.port(), "198.51.100.3");
  client.Send(online::CreateRoom{});
  EXPECT_EQ(client.ExpectRefusal().code, online::ErrorCode::TooManyRooms);
  EXPECT_NE(server.Log().find("refused too_many_rooms (create) from 127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace tumbrix::testing
