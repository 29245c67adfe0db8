// Two servers behind nginx on loopback, each naming its rooms by a prefix, nginx routing each
// room to the one that made it by the code in the endpoint's query, with the other as backup.
// Games are played through both; one server is stopped in mid-game, and its games go on on the
// other from the clients' records, with nothing lost. Neither server knows the other: they
// share only the secret.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "rules/random_source.h"
#include "server/nginx_process.h"
#include "server/room_fixture.h"
#include "server/server_process.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {
namespace {

using online::Presence;
using online::Seat;

constexpr char kSharedSecret[] = "the secret both servers are given";
constexpr int kRooms = 4;

// nginx routing each room by its code's prefix, with the other server as backup.
std::string RoutingConfig(unsigned short port, unsigned short first, unsigned short second) {
  const std::string a = "127.0.0.1:" + std::to_string(first);
  const std::string b = "127.0.0.1:" + std::to_string(second);
  return "  upstream tumbrix_a { server " + a + "; server " + b + " backup; }\n" +
         "  upstream tumbrix_b { server " + b + "; server " + a + " backup; }\n" +
         "  upstream tumbrix_any { server " + a + "; server " + b + "; }\n" +
         "  map $arg_room $tumbrix_upstream { ~^a tumbrix_a; ~^b tumbrix_b; "
         "default tumbrix_any; }\n" +
         "  map $http_upgrade $tumbrix_connection { default upgrade; '' close; }\n" +
         "  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n    " +
         EndpointBlockOfTheSite() + "\n  }\n";
}

std::string RoomTarget(const std::string& room) { return "/play?room=" + room; }

// A room made through nginx, the friend joining by the link's code as the clients do.
RoomPair MakeRoomThrough(unsigned short port) {
  RoomPair pair;
  pair.first = CreateRoom(port);
  pair.second.client = std::make_unique<PlayClient>(port, "", RoomTarget(pair.first.welcome.room));
  pair.second.client->Send(online::JoinRoom{pair.first.welcome.room});
  pair.second.welcome = pair.second.client->ExpectWelcome();
  pair.second.last = pair.second.client->ExpectState();
  pair.first.last = pair.first.client->ExpectState();
  return pair;
}

// Both seats come back through nginx with the records they hold.
void ResumeThrough(unsigned short port, RoomPair& pair) {
  for (SeatedClient* seated : {&pair.first, &pair.second}) {
    seated->client = std::make_unique<PlayClient>(port, "", RoomTarget(seated->welcome.room));
    seated->client->Send(online::ResumeSeat{seated->welcome.room, seated->welcome.seat,
                                            seated->welcome.token, seated->last.record});
    EXPECT_EQ(seated->client->ExpectWelcome().seat, seated->welcome.seat);
    seated->last = seated->client->ExpectState();
  }
  // The first seat hears the friend come back.
  pair.first.last = pair.first.client->ExpectState();
  for (const SeatedClient* seated : {&pair.first, &pair.second}) {
    EXPECT_EQ(seated->last.presence, (std::array{Presence::Here, Presence::Here}));
  }
}

// Each server in one process, or as workers behind its one port: the worker's digit follows
// the server's prefix, and nginx routes by the prefix alone.
class SeveralServers : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (::access(kNginxProgram, X_OK) != 0)
      GTEST_SKIP() << "no " << kNginxProgram << " (scripts/install-deps)";
    std::filesystem::create_directory(scratch_ / "web");
  }
  ScratchFolder scratch_;
};

TEST_P(SeveralServers, EachRoomGoesToItsServerAndAStoppedServersGamesGoOnOnTheOther) {
  ASSERT_FALSE(EndpointBlockOfTheSite().empty()) << "no endpoint block in " << TUMBRIX_NGINX_SITE;
  const std::string workers = "--workers=" + std::to_string(GetParam());
  auto first = std::make_unique<ServerProcess>(
      scratch_, With({"--room-prefix=a", "--trusted-proxy=127.0.0.1", workers}), kSharedSecret,
      "a");
  ServerProcess second(scratch_, With({"--room-prefix=b", "--trusted-proxy=127.0.0.1", workers}),
                       kSharedSecret, "b");
  NginxProcess nginx(scratch_, [&](unsigned short port) {
    return RoutingConfig(port, first->port(), second.port());
  });
  ASSERT_NE(nginx.port(), 0);

  std::vector<RoomPair> rooms;
  std::vector<online::OnlineGame> games;
  for (int i = 0; i < kRooms; ++i) {
    rooms.push_back(MakeRoomThrough(nginx.port()));
    games.push_back(LocalGame(rooms.back().first.last));
  }
  int on_first = 0;
  for (const RoomPair& pair : rooms) {
    on_first += pair.first.welcome.room[0] == 'a' ? 1 : 0;
    if (GetParam() > 1) {
      // The worker's digit after the server's prefix.
      EXPECT_NE(std::string("01").find(pair.first.welcome.room[1]), std::string::npos)
          << pair.first.welcome.room;
    }
  }
  // New rooms are shared out between the two.
  EXPECT_EQ(on_first, kRooms / 2);
  // With workers, the others' counts are the ones they last gave, within a second.
  EXPECT_TRUE(WaitFor([&] { return first->Status("rooms") == kRooms / 2; }));
  EXPECT_TRUE(WaitFor([&] { return second.Status("rooms") == kRooms - kRooms / 2; }));

  RandomGenerator pick(0.43);
  auto play = [&](std::size_t room) {
    PlayAndCheck(rooms[room], games[room],
                 LegalPit(games[room], static_cast<int>(pick.NextUniform() * 14)));
  };
  for (int move = 0; move < 4; ++move) {
    for (std::size_t room = 0; room < rooms.size(); ++room) play(room);
  }

  // The first server goes in mid-game; its players' connections end with it.
  ASSERT_TRUE(first->Stop());
  first.reset();
  for (RoomPair& pair : rooms) {
    if (pair.first.welcome.room[0] != 'a') continue;
    EXPECT_TRUE(pair.first.client->WaitForClose());
    EXPECT_TRUE(pair.second.client->WaitForClose());
    ResumeThrough(nginx.port(), pair);
  }
  EXPECT_TRUE(WaitFor([&] { return second.Status("rooms") == kRooms; }));
  // Every game goes on to its end, each move as the players' own records had it.
  for (std::size_t room = 0; room < rooms.size(); ++room) {
    EXPECT_EQ(rooms[room].first.last.record.moves, games[room].moves());
    while (!games[room].Over()) play(room);
    EXPECT_EQ(rooms[room].second.last.board, games[room].Counts());
  }
  const std::string log = second.Log();
  EXPECT_NE(log.find("taken back from a record"), std::string::npos) << log;
  EXPECT_TRUE(WaitFor([&] { return nginx.Log().find("emerg") == std::string::npos; }));
}

INSTANTIATE_TEST_SUITE_P(Workers, SeveralServers, ::testing::Values(1, 2),
                         [](const auto& test) { return "Workers" + std::to_string(test.param); });

}  // namespace
}  // namespace tumbrix::testing
