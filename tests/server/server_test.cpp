// The real server on loopback, played by real WebSocket clients: whole games, seats that drop
// and come back, a friend who leaves, a restart from the clients' records.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "online/client_room.h"
#include "rules/random_source.h"
#include "server/room_fixture.h"
#include "server/server_process.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {
namespace {

using online::ErrorCode;
using online::Presence;
using online::Seat;

constexpr char kSecret[] = "a test secret of the server's own";

std::string ErrorNameOf(const online::Refusal& refusal) {
  return std::string(online::ErrorName(refusal.code));
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(scratch_ / "web"); }
  ScratchFolder scratch_;
};

TEST_F(ServerTest, PlaysAWholeGameThatBothSeatsSeeMoveByMove) {
  ServerProcess server(scratch_, TestSettings(), kSecret);
  RoomPair pair = MakeRoom(server.port());
  EXPECT_EQ(pair.first.welcome.seat, Seat::First);
  EXPECT_EQ(pair.second.welcome.seat, Seat::Second);
  EXPECT_EQ(pair.second.welcome.room, pair.first.welcome.room);
  EXPECT_NE(pair.second.welcome.token, pair.first.welcome.token);
  EXPECT_EQ(pair.first.last.presence, (std::array{Presence::Here, Presence::Here}));
  EXPECT_TRUE(pair.first.last.record.joined);

  online::OnlineGame local = LocalGame(pair.first.last);
  RandomGenerator pick(0.377);
  while (!local.Over()) {
    PlayAndCheck(pair, local, LegalPit(local, static_cast<int>(pick.NextUniform() * 14)));
  }
  const auto counts = pair.first.last.board;
  EXPECT_EQ(counts[0] + counts[7], 12 * pair.first.last.record.stones);
  // A move after the end is refused.
  pair.first.client->Send(MoveMessage(pair.first.last, 9));
  EXPECT_EQ(ErrorNameOf(pair.first.client->ExpectRefusal()), "game_over");

  // New game and the stones per pit act for both, in the order they arrive.
  pair.second.client->Send(online::ChooseStones{5});
  for (SeatedClient* seated : {&pair.first, &pair.second}) {
    seated->last = seated->client->ExpectState();
    EXPECT_EQ(seated->last.record.next_stones, 5);
  }
  pair.first.client->Send(online::NewGame{});
  for (SeatedClient* seated : {&pair.first, &pair.second}) {
    seated->last = seated->client->ExpectState();
    EXPECT_EQ(seated->last.record.game, 2u);
    EXPECT_EQ(seated->last.record.stones, 5);
    EXPECT_TRUE(seated->last.record.moves.empty());
    EXPECT_FALSE(seated->last.over);
  }
  online::OnlineGame second_game = LocalGame(pair.first.last);
  PlayAndCheck(pair, second_game, LegalPit(second_game));

  // Neither a token nor a whole room code ever reaches the log.
  const std::string log = server.Log();
  EXPECT_EQ(log.find(pair.first.welcome.token), std::string::npos);
  EXPECT_EQ(log.find(pair.second.welcome.token), std::string::npos);
  EXPECT_EQ(log.find(pair.first.welcome.room), std::string::npos);
  EXPECT_NE(log.find("refused game_over"), std::string::npos);
}

TEST_F(ServerTest, ADroppedConnectionTakesItsSeatBackWithNoMoveLostOrPlayedTwice) {
  ServerProcess server(scratch_, TestSettings(), kSecret);
  RoomPair pair = MakeRoom(server.port());
  online::OnlineGame local = LocalGame(pair.first.last);
  PlayAndCheck(pair, local, LegalPit(local, 3));
  PlayAndCheck(pair, local, LegalPit(local, 5));

  // The mover's move leaves, and its connection goes before the answer comes back.
  SeatedClient& mover = pair.Seat(local.ToMove());
  SeatedClient& other = pair.Seat(online::OtherSeat(local.ToMove()));
  const online::PlayPit move = MoveMessage(mover.last, LegalPit(local, 11));
  const Seat mover_seat = local.ToMove();
  mover.client->Send(move);
  mover.client->Cut();
  local.Play(move.pit);
  const online::RoomState played = other.client->ExpectState();
  EXPECT_EQ(played.record.moves, local.moves());
  const online::RoomState away = other.client->ExpectState();
  EXPECT_EQ(away.presence[static_cast<std::size_t>(online::SeatNumber(mover_seat) - 1)],
            Presence::Away);
  other.last = away;

  mover.client = std::make_unique<PlayClient>(server.port());
  mover.client->Send(online::ResumeSeat{mover.welcome.room, mover_seat, mover.welcome.token, {}});
  const online::Welcome welcome = mover.client->ExpectWelcome();
  EXPECT_EQ(welcome.seat, mover_seat);
  EXPECT_EQ(welcome.token, mover.welcome.token);
  mover.last = mover.client->ExpectState();
  EXPECT_EQ(mover.last.record.moves, local.moves());
  EXPECT_EQ(mover.last.presence, (std::array{Presence::Here, Presence::Here}));
  other.last = other.client->ExpectState();
  EXPECT_EQ(other.last.presence, (std::array{Presence::Here, Presence::Here}));

  // Sent again by a client unsure whether it arrived, the move is not played twice.
  mover.client->Send(move);
  EXPECT_EQ(ErrorNameOf(mover.client->ExpectRefusal()), "stale");
  PlayAndCheck(pair, local, LegalPit(local));

  // A second connection with the token takes the seat over; the first is ended.
  auto again = std::make_unique<PlayClient>(server.port());
  const Seat seat = pair.second.welcome.seat;
  again->Send(online::ResumeSeat{pair.second.welcome.room, seat, pair.second.welcome.token, {}});
  EXPECT_EQ(again->ExpectWelcome().seat, seat);
  EXPECT_TRUE(pair.second.client->WaitForClose());
  pair.second.client = std::move(again);
  pair.second.last = pair.second.client->ExpectState();
  pair.first.last = pair.first.client->ExpectState();
  PlayAndCheck(pair, local, LegalPit(local));
}

TEST_F(ServerTest, ASeatWhoseGraceRunsOutIsGivenUp) {
  ServerProcess server(scratch_, With({"--seat-grace-seconds=0.3"}), kSecret);
  RoomPair pair = MakeRoom(server.port());
  pair.second.client->Cut();
  const online::RoomState state = pair.first.client->WaitForState(
      [](const auto& s) { return s.presence[1] == Presence::Gone; });
  EXPECT_EQ(state.presence[0], Presence::Here);

  PlayClient late(server.port());
  late.Send(
      online::ResumeSeat{pair.second.welcome.room, Seat::Second, pair.second.welcome.token, {}});
  EXPECT_EQ(ErrorNameOf(late.ExpectRefusal()), "seat_given_up");
  PlayClient stranger(server.port());
  stranger.Send(online::JoinRoom{pair.first.welcome.room});
  EXPECT_EQ(ErrorNameOf(stranger.ExpectRefusal()), "room_full");
}

TEST_F(ServerTest, TheFriendLeavesAndTheRoomEndsWhenBothHaveLeft) {
  ServerProcess server(scratch_, TestSettings(), kSecret);
  RoomPair pair = MakeRoom(server.port());
  pair.second.client->Send(online::LeaveRoom{});
  const online::RoomState state = pair.first.client->ExpectState();
  EXPECT_EQ(state.presence, (std::array{Presence::Here, Presence::Gone}));

  // The seat is not the friend's any more, nor anyone else's.
  pair.second.client->Send(
      online::ResumeSeat{pair.second.welcome.room, Seat::Second, pair.second.welcome.token, {}});
  EXPECT_EQ(ErrorNameOf(pair.second.client->ExpectRefusal()), "seat_given_up");
  PlayClient stranger(server.port());
  stranger.Send(online::JoinRoom{pair.first.welcome.room});
  EXPECT_EQ(ErrorNameOf(stranger.ExpectRefusal()), "room_full");

  pair.first.client->Send(online::LeaveRoom{});
  EXPECT_TRUE(WaitFor([&] { return server.Status("rooms") == 0; }));
  pair.first.client->Send(
      online::ResumeSeat{pair.first.welcome.room, Seat::First, pair.first.welcome.token, {}});
  EXPECT_EQ(ErrorNameOf(pair.first.client->ExpectRefusal()), "no_such_room");
  // A connection that has left may make a room of its own.
  pair.second.client->Send(online::CreateRoom{});
  EXPECT_EQ(pair.second.client->ExpectWelcome().seat, Seat::First);
}

TEST_F(ServerTest, ARoomWithBothSeatsEmptyEnds) {
  ServerProcess server(scratch_, With({"--empty-room-seconds=0.3"}), kSecret);
  RoomPair pair = MakeRoom(server.port());
  pair.first.client->Cut();
  pair.second.client->Cut();
  EXPECT_TRUE(WaitFor([&] { return server.Status("rooms") == 0; }));
  PlayClient back(server.port());
  back.Send(online::ResumeSeat{pair.first.welcome.room, Seat::First, pair.first.welcome.token, {}});
  EXPECT_EQ(ErrorNameOf(back.ExpectRefusal()), "no_such_room");
}

TEST_F(ServerTest, ARestartedServerTakesTheRoomBackFromTheClientsRecords) {
  auto server = std::make_unique<ServerProcess>(scratch_, TestSettings(), kSecret, "first");
  RoomPair pair = MakeRoom(server->port());
  online::OnlineGame local = LocalGame(pair.first.last);
  RandomGenerator pick(0.61);
  for (int i = 0; i < 4; ++i) {
    PlayAndCheck(pair, local, LegalPit(local, static_cast<int>(pick.NextUniform() * 14)));
  }
  // The first seat's record is a move behind: it missed the last state before the restart.
  const online::GameRecord behind = pair.first.last.record;
  PlayAndCheck(pair, local, LegalPit(local, 2));
  const online::GameRecord latest = pair.second.last.record;
  ASSERT_TRUE(server->Stop());

  ServerProcess other_secret(scratch_, TestSettings(), "another secret, another server", "other");
  PlayClient stranger(other_secret.port());
  stranger.Send(
      online::ResumeSeat{pair.first.welcome.room, Seat::First, pair.first.welcome.token, behind});
  EXPECT_EQ(ErrorNameOf(stranger.ExpectRefusal()), "bad_token");

  server = std::make_unique<ServerProcess>(scratch_, TestSettings(), kSecret, "second");
  online::GameRecord forged = behind;
  forged.moves.back() = static_cast<PositionIndex>(OppositePit(forged.moves.back()));
  pair.first.client = std::make_unique<PlayClient>(server->port());
  pair.first.client->Send(
      online::ResumeSeat{pair.first.welcome.room, Seat::First, pair.first.welcome.token, forged});
  EXPECT_EQ(ErrorNameOf(pair.first.client->ExpectRefusal()), "bad_record");

  pair.first.client->Send(
      online::ResumeSeat{pair.first.welcome.room, Seat::First, pair.first.welcome.token, behind});
  EXPECT_EQ(pair.first.client->ExpectWelcome().seat, Seat::First);
  pair.first.last = pair.first.client->ExpectState();
  EXPECT_EQ(pair.first.last.record.moves, behind.moves);
  EXPECT_EQ(pair.first.last.presence, (std::array{Presence::Here, Presence::Away}));
  // Nothing is played until the friend's record, which may be further on, has been heard.
  pair.first.client->Send(MoveMessage(pair.first.last, 9));
  EXPECT_EQ(ErrorNameOf(pair.first.client->ExpectRefusal()), "waiting_for_friend");

  pair.second.client = std::make_unique<PlayClient>(server->port());
  pair.second.client->Send(online::ResumeSeat{pair.second.welcome.room, Seat::Second,
                                              pair.second.welcome.token, latest});
  EXPECT_EQ(pair.second.client->ExpectWelcome().seat, Seat::Second);
  pair.second.last = pair.second.client->ExpectState();
  pair.first.last = pair.first.client->ExpectState();
  for (const SeatedClient* seated : {&pair.first, &pair.second}) {
    EXPECT_EQ(seated->last.record.moves, local.moves());
    EXPECT_EQ(seated->last.board, local.Counts());
    EXPECT_EQ(seated->last.presence, (std::array{Presence::Here, Presence::Here}));
  }
  while (!local.Over()) {
    PlayAndCheck(pair, local, LegalPit(local, static_cast<int>(pick.NextUniform() * 14)));
  }
  EXPECT_NE(server->Log().find("taken back from a record"), std::string::npos);
}

// A client as the page and the desktop program make one: its side of the room and the game it
// shows, dealt and played from what each message asks.
struct ShownClient {
  std::unique_ptr<PlayClient> connection;
  online::ClientRoom room;
  std::optional<online::OnlineGame> shown;

  void Take(const online::ServerMessage& message) {
    const online::ClientUpdate update = room.Receive(message);
    EXPECT_FALSE(update.refusal) << online::Serialise(message);
    if (update.deal) shown.emplace(room.state()->record.seed, room.state()->record.stones);
    for (const PositionIndex pit : update.moves_to_play) shown->Play(pit);
    if (room.state()) {
      EXPECT_EQ(shown->Counts(), room.state()->board);
    }
  }
  void TakeNext() { Take(connection->Receive()); }
};

TEST_F(ServerTest, TwoClientsShowTheSameGameThroughARestart) {
  auto server = std::make_unique<ServerProcess>(scratch_, TestSettings(), kSecret, "first");
  std::array<ShownClient, 2> clients;
  clients[0].connection = std::make_unique<PlayClient>(server->port());
  clients[0].connection->Send(online::ClientRoom::Create());
  clients[0].TakeNext();
  clients[0].TakeNext();
  const std::string link = online::InviteLink("http://127.0.0.1:8640/", clients[0].room.room());
  clients[1].connection = std::make_unique<PlayClient>(server->port());
  clients[1].connection->Send(online::ClientRoom::Join(*online::RoomOfLink(link)));
  clients[1].TakeNext();
  clients[1].TakeNext();
  clients[0].TakeNext();

  RandomGenerator pick(0.83);
  bool restarted = false;
  for (int move = 0; !clients[0].shown->Over(); ++move) {
    if (move == 6) {
      restarted = true;
      ASSERT_TRUE(server->Stop());
      server = std::make_unique<ServerProcess>(scratch_, TestSettings(), kSecret, "second");
      for (ShownClient& client : clients) {
        client.connection = std::make_unique<PlayClient>(server->port());
        client.connection->Send(*client.room.Resume());
        client.TakeNext();
        client.TakeNext();
      }
      clients[0].TakeNext();
      ASSERT_EQ(clients[0].room.FriendPresence(), Presence::Here);
    }
    ShownClient& mover = clients[0].room.MayMove() ? clients[0] : clients[1];
    ASSERT_TRUE(mover.room.MayMove());
    mover.connection->Send(
        mover.room.Move(LegalPit(*mover.shown, static_cast<int>(pick.NextUniform() * 14))));
    for (ShownClient& client : clients) client.TakeNext();
    EXPECT_EQ(clients[0].shown->moves(), clients[1].shown->moves());
  }
  EXPECT_TRUE(restarted);
  EXPECT_TRUE(clients[1].shown->Over());
  EXPECT_EQ(clients[0].shown->Counts(), clients[1].shown->Counts());
}

TEST_F(ServerTest, HelpNamesEveryLimitAndABadOptionIsRefused) {
  const std::string help = Output(std::string(TUMBRIX_SERVER_PROGRAM) + " --help");
  for (const char* option :
       {"--port=", "--address=", "--web-folder=", "--max-message-bytes=", "--messages-per-second=",
        "--rooms-per-address=", "--max-connections=", "--idle-seconds=", "--seat-grace-seconds=",
        "--empty-room-seconds=", "--idle-room-seconds=", "--trusted-proxy=", "--config="}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  const int status = std::system(
      (std::string(TUMBRIX_SERVER_PROGRAM) + " --rooms-per-address=0 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

TEST_F(ServerTest, ReadsItsLimitsFromASettingsFile) {
  const auto settings = scratch_ / "server.conf";
  std::ofstream(settings) << "# one room an address\nrooms-per-address = 1\n\n";
  ServerProcess server(scratch_, {"--config=" + settings.string()}, kSecret);
  CreateRoom(server.port());
  PlayClient second(server.port());
  second.Send(online::CreateRoom{});
  EXPECT_EQ(ErrorNameOf(second.ExpectRefusal()), "too_many_rooms");

  std::ofstream(settings) << "rooms-per-address = 1\nrooms-per-adress = 2\n";
  const std::string refusal = Output(std::string(TUMBRIX_SERVER_PROGRAM) +
                                     " --config=" + settings.string() + " 2>&1; echo status $?");
  EXPECT_NE(refusal.find("server.conf:2: unknown setting rooms-per-adress"), std::string::npos)
      << refusal;
  EXPECT_NE(refusal.find("status 2"), std::string::npos) << refusal;
}

}  // namespace
}  // namespace tumbrix::testing
