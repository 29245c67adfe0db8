// Two desktop programs on the headless backend play a friend's game through the real server on
// loopback, each with its real connection: whole games with the two screens compared at every
// move, a connection cut in the middle of a move, the friend leaving, a server restarted in
// mid-game.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "friend/friend_player.h"
#include "friend/tcp_relay.h"
#include "online/online_game.h"
#include "server/server_process.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {
namespace {

constexpr const char* kSecret = "a secret of the tests, the same for a restarted server";

std::string PageOn(unsigned short port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

// The two screens of one room, with the server between them.
class FriendGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Enter();
    std::filesystem::copy_file(TUMBRIX_DEFAULT_PICTURE, folder_ / "TUMBRIX!.DAT");
    std::filesystem::create_directory(folder_ / "web");
  }

  // The room made on `creator_port` and joined through `friend_port`, both screens dealt.
  void MakeRoom(unsigned short creator_port, unsigned short friend_port) {
    creator_ =
        std::make_unique<FriendPlayer>(FriendGame::Role::kCreate, PageOn(creator_port), arrivals_);
    ASSERT_TRUE(Play({creator_.get()}, [&] { return !creator_->invitations().empty(); }))
        << creator_->notices();
    const std::string invitation = creator_->invitations();
    std::smatch link;
    ASSERT_TRUE(std::regex_match(
        invitation, link, std::regex("(http://127\\.0\\.0\\.1:[0-9]+/#room=[0-9a-f]{32})\n")))
        << invitation;
    EXPECT_NE(creator_->platform().window_title().find(link[1].str()), std::string::npos)
        << "the invite link is in the title until the friend has joined";
    // The friend's link names the server the friend reaches it by.
    const std::string friends_link = std::regex_replace(link[1].str(), std::regex(":[0-9]+/"),
                                                        ":" + std::to_string(friend_port) + "/");
    friend_ = std::make_unique<FriendPlayer>(FriendGame::Role::kJoin, friends_link, arrivals_);
    ASSERT_TRUE(Play({creator_.get(), friend_.get()}, [&] { return BothShow(1, 0); }))
        << creator_->notices() << friend_->notices();
    EXPECT_EQ(creator_->platform().window_title().find("#room="), std::string::npos);
    SameScreens("the deal");
  }

  bool Play(std::vector<FriendPlayer*> players, const std::function<bool()>& done) {
    return PlayUntil(std::move(players), arrivals_, done);
  }

  // Both screens have shown the game and the moves, and nothing more waits.
  bool BothShow(std::uint32_t game, std::size_t ply) {
    for (FriendPlayer* player : {creator_.get(), friend_.get()}) {
      const FriendGame& room = player->game();
      if (room.busy() || room.shown_game() != game || room.shown_ply() != ply) return false;
      if (!room.latest() || room.latest()->record.moves.size() != ply) return false;
    }
    return true;
  }

  void SameScreens(const std::string& when) {
    EXPECT_EQ(creator_->pixels(), friend_->pixels()) << "the screens differ after " << when;
    EXPECT_EQ(creator_->sounds(), friend_->sounds()) << "the sounds differ after " << when;
    EXPECT_EQ(creator_->state().board, friend_->state().board) << when;
  }

  // The player to move presses a pit of their own row; the move must be shown on both screens.
  // The other player first presses the same pit, which is not theirs to press.
  void PlayOneMove(int turn_number) {
    const online::RoomState state = *creator_->game().latest();
    const std::size_t ply = state.record.moves.size();
    std::optional<online::OnlineGame> game =
        online::OnlineGame::Replay(state.record.seed, state.record.stones, state.record.moves);
    ASSERT_TRUE(game);
    const bool creators_turn = state.turn == online::Seat::First;
    FriendPlayer& mover = creators_turn ? *creator_ : *friend_;
    FriendPlayer& waiter = creators_turn ? *friend_ : *creator_;
    const PositionIndex first_pit = creators_turn ? 8 : 1;
    PositionIndex pit = first_pit;
    for (int i = 0; i < 6; ++i) {
      const auto candidate = static_cast<PositionIndex>(first_pit + (turn_number + i) % 6);
      if (game->Judge(game->ToMove(), candidate) == online::MoveVerdict::Legal) {
        pit = candidate;
        break;
      }
    }
    waiter.Press(PitPoint(pit));
    waiter.Pass();
    mover.Press(PitPoint(pit));
    ASSERT_TRUE(
        Play({creator_.get(), friend_.get()}, [&] { return BothShow(state.record.game, ply + 1); }))
        << "move " << ply << " was not shown on both screens\n"
        << creator_->notices() << friend_->notices();
    EXPECT_EQ(creator_->game().latest()->record.moves.back(), pit);
    SameScreens("move " + std::to_string(ply + 1));
  }

  void PlayToTheEnd() {
    for (int turn = 0; !creator_->game().latest()->over; ++turn) {
      ASSERT_LT(turn, 400) << "the game does not end";
      PlayOneMove(turn);
      if (HasFatalFailure()) return;
    }
    const std::array<int, kPositionCount>& board = creator_->game().latest()->board;
    for (int i = 0; i < kPositionCount; ++i)
      EXPECT_EQ(static_cast<int>(creator_->state().board[i].size()), board[i]) << "position " << i;
  }

  ScratchFolder folder_;
  Arrivals arrivals_;
  std::unique_ptr<FriendPlayer> creator_;
  std::unique_ptr<FriendPlayer> friend_;
};

TEST_F(FriendGameTest, AWholeGameShowsTheSameOnBothScreensAtEveryMove) {
  ServerProcess server(folder_, With(), kSecret);
  MakeRoom(server.port(), server.port());
  ASSERT_FALSE(HasFatalFailure());
  PlayToTheEnd();
  const std::string log = server.Log();
  // The presses on the row that was not the presser's never reached the server.
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  EXPECT_NE(friend_->platform().window_title().find("Player #2"), std::string::npos);
}

TEST_F(FriendGameTest, NewGameAndTheStonesPerPitActForBothInTheOrderTheServerGotThem) {
  ServerProcess server(folder_, With(), kSecret);
  MakeRoom(server.port(), server.port());
  ASSERT_FALSE(HasFatalFailure());
  PlayOneMove(0);
  // The friend chooses 5 stones, the creator asks for a new game, the friend chooses 4.
  friend_->Press(StonesPoint(5));
  friend_->Pass();
  ASSERT_TRUE(Play({creator_.get(), friend_.get()},
                   [&] { return creator_->state().settings.StonesPerPit() == 5; }));
  creator_->Press(kNewGamePoint);
  ASSERT_TRUE(Play({creator_.get(), friend_.get()}, [&] { return BothShow(2, 0); }));
  SameScreens("the new game");
  EXPECT_EQ(creator_->game().latest()->record.stones, 5);
  EXPECT_EQ(creator_->state().board[1].size(), 5u);
  friend_->Press(StonesPoint(4));
  ASSERT_TRUE(Play({creator_.get(), friend_.get()}, [&] {
    return creator_->state().settings.StonesPerPit() == 4 &&
           friend_->state().settings.StonesPerPit() == 4 && !creator_->game().busy() &&
           !friend_->game().busy();
  }));
  SameScreens("the choice of 4 stones");
  // The computer's boxes do nothing in a friend's game.
  creator_->Press({187, 387});
  creator_->Pass();
  EXPECT_EQ(creator_->state().settings.ComputerOpponent(), 0);
  PlayToTheEnd();
}

// The player's own move is shown only when the server's state says so, at the next pass: the
// friend's answer may come before it has been shown.
TEST_F(FriendGameTest, AMoveThatArrivesBeforeTheLastIsShownWaitsItsTurnAndIsPlayedOnce) {
  ServerProcess server(folder_, With(), kSecret);
  MakeRoom(server.port(), server.port());
  ASSERT_FALSE(HasFatalFailure());
  for (int turn = 0;; ++turn) {
    ASSERT_LT(turn, 100) << "no move of the creator's handed the turn over";
    const online::RoomState state = *creator_->game().latest();
    ASSERT_FALSE(state.over);
    std::optional<online::OnlineGame> game =
        online::OnlineGame::Replay(state.record.seed, state.record.stones, state.record.moves);
    ASSERT_TRUE(game);
    std::optional<PositionIndex> handing_over;
    for (PositionIndex pit = 8; pit <= 13 && state.turn == online::Seat::First; ++pit) {
      online::OnlineGame after = *game;
      if (after.Judge(online::Seat::First, pit) != online::MoveVerdict::Legal) continue;
      after.Play(pit);
      if (!after.Over() && after.ToMove() == online::Seat::Second) handing_over = pit;
    }
    if (!handing_over) {
      PlayOneMove(turn);
      ASSERT_FALSE(HasFatalFailure());
      continue;
    }
    const std::size_t ply = state.record.moves.size();
    const std::uint64_t creator_seen = creator_->own_arrivals();
    creator_->Press(PitPoint(*handing_over));
    creator_->Pass();
    // Only the friend's screen goes on: it shows the creator's move and answers it.
    ASSERT_TRUE(Play({friend_.get()}, [&] { return friend_->game().shown_ply() == ply + 1; }));
    game->Play(*handing_over);
    PositionIndex answer = 1;
    while (game->Judge(online::Seat::Second, answer) != online::MoveVerdict::Legal) ++answer;
    friend_->Press(PitPoint(answer));
    ASSERT_TRUE(Play({friend_.get()}, [&] {
      return friend_->game().shown_ply() == ply + 2 && creator_->own_arrivals() >= creator_seen + 2;
    }));
    EXPECT_EQ(creator_->game().shown_ply(), ply);
    creator_->Pass();
    EXPECT_EQ(creator_->game().shown_ply(), ply + 1) << "the creator's own move first";
    EXPECT_TRUE(creator_->game().busy()) << "the friend's move waits its turn";
    creator_->Pass();
    EXPECT_EQ(creator_->game().shown_ply(), ply + 2);
    // The pass after it finds nothing more to show: the move was played once.
    creator_->Pass();
    EXPECT_EQ(creator_->game().shown_ply(), ply + 2);
    EXPECT_FALSE(creator_->game().busy());
    ASSERT_TRUE(Play({creator_.get(), friend_.get()}, [&] { return BothShow(1, ply + 2); }));
    SameScreens("the move that arrived before the last was shown");
    EXPECT_EQ(creator_->game().latest()->record.moves.size(), ply + 2) << "each played once";
    return;
  }
}

TEST_F(FriendGameTest, AConnectionCutInTheMiddleOfAMoveResumesWithTheMovePlayedOnce) {
  ServerProcess server(folder_, With(), kSecret);
  TcpRelay network(server.port());
  MakeRoom(network.port(), server.port());
  ASSERT_FALSE(HasFatalFailure());
  PlayOneMove(0);
  PlayOneMove(1);
  ASSERT_FALSE(HasFatalFailure());
  // The creator's next move reaches the server; the answer never reaches the creator.
  while (creator_->game().latest()->turn != online::Seat::First) {
    PlayOneMove(2);
    ASSERT_FALSE(HasFatalFailure());
  }
  const std::size_t ply = creator_->game().latest()->record.moves.size();
  network.CutAtNextAnswer();
  PlayOneMove(3);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GE(network.cuts(), 1);
  EXPECT_EQ(creator_->game().latest()->record.moves.size(), ply + 1) << "played once";
  const std::string log = server.Log();
  EXPECT_NE(log.find("seat 1 lost its connection"), std::string::npos) << log;
  EXPECT_NE(log.find("seat 1 resumed"), std::string::npos) << log;
  PlayToTheEnd();
}

TEST_F(FriendGameTest, AMoveLostOnTheWayIsSentAgainAfterTheResumeAndPlayedOnce) {
  ServerProcess server(folder_, With(), kSecret);
  TcpRelay network(server.port());
  MakeRoom(server.port(), network.port());
  ASSERT_FALSE(HasFatalFailure());
  PlayOneMove(0);
  ASSERT_FALSE(HasFatalFailure());
  while (friend_->game().latest()->turn != online::Seat::Second) {
    PlayOneMove(1);
    ASSERT_FALSE(HasFatalFailure());
  }
  const std::size_t ply = friend_->game().latest()->record.moves.size();
  network.CutAtNextRequest();
  PlayOneMove(2);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GE(network.cuts(), 1);
  EXPECT_EQ(friend_->game().latest()->record.moves.size(), ply + 1);
  const std::string log = server.Log();
  EXPECT_NE(log.find("seat 2 resumed"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  PlayToTheEnd();
}

TEST_F(FriendGameTest, TheFriendWhoLeavesEndsTheirGameAndTheCreatorIsTold) {
  ServerProcess server(folder_, With(), kSecret);
  MakeRoom(server.port(), server.port());
  ASSERT_FALSE(HasFatalFailure());
  PlayOneMove(0);
  friend_->Press(kExitPoint);
  ASSERT_TRUE(Play({creator_.get(), friend_.get()}, [&] {
    return !friend_->running() && creator_->game().latest()->presence[1] == online::Presence::Gone;
  }));
  EXPECT_NE(creator_->platform().window_title().find("your friend has left"), std::string::npos)
      << creator_->platform().window_title();
  EXPECT_NE(creator_->notices().find("your friend has left"), std::string::npos);
  EXPECT_NE(server.Log().find("left by seat 2"), std::string::npos) << server.Log();
  // The room is left too, and the game goes on here: both rows are the creator's to play.
  EXPECT_TRUE(WaitFor([&] {
    return server.Log().find("ended: both players left") != std::string::npos;
  })) << server.Log();
  const PositionIndex friends_pit = creator_->state().turn == 1 ? 8 : 1;
  PositionIndex pit = friends_pit;
  while (creator_->state().board[pit].empty()) ++pit;
  const std::size_t stones_before = creator_->state().board[pit].size();
  creator_->Press(PitPoint(pit));
  creator_->Pass();
  EXPECT_TRUE(creator_->state().board[pit].empty() ||
              creator_->state().board[pit].size() != stones_before)
      << "the move was played on the device";
}

TEST_F(FriendGameTest, AServerRestartedInMidGameTakesTheGameBackFromTheRecords) {
  auto server = std::make_unique<ServerProcess>(folder_, With(), kSecret, "first");
  TcpRelay network(server->port());
  MakeRoom(network.port(), network.port());
  ASSERT_FALSE(HasFatalFailure());
  for (int turn = 0; turn < 5; ++turn) PlayOneMove(turn);
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t ply = creator_->game().latest()->record.moves.size();
  ASSERT_TRUE(server->Stop());
  server = std::make_unique<ServerProcess>(folder_, With(), kSecret, "second");
  network.PointAt(server->port());
  ASSERT_TRUE(Play({creator_.get(), friend_.get()},
                   [&] {
                     if (server->Status("seats_here") != 2) return false;
                     for (FriendPlayer* player : {creator_.get(), friend_.get()}) {
                       const auto& latest = player->game().latest();
                       if (latest->presence[0] != online::Presence::Here ||
                           latest->presence[1] != online::Presence::Here || player->game().busy())
                         return false;
                     }
                     return true;
                   }))
      << creator_->notices() << friend_->notices() << server->Log();
  EXPECT_EQ(creator_->game().latest()->record.moves.size(), ply);
  EXPECT_NE(server->Log().find("taken back from a record"), std::string::npos) << server->Log();
  PlayToTheEnd();
}

// The friend's network goes away for longer than the seat's grace: the creator is told the
// friend lost the connection and then left, and plays on alone; the friend, back too late,
// finds the creator gone in turn, and plays on alone too.
TEST_F(FriendGameTest, AGraceThatRunsOutGivesTheSeatUpAndBothPlayOnAlone) {
  ServerProcess server(folder_, With({"--seat-grace-seconds=0.5"}), kSecret);
  TcpRelay network(server.port());
  MakeRoom(server.port(), network.port());
  ASSERT_FALSE(HasFatalFailure());
  PlayOneMove(0);
  ASSERT_FALSE(HasFatalFailure());
  network.CutNow(true);
  ASSERT_TRUE(Play({creator_.get(), friend_.get()}, [&] {
    return creator_->notices().find("your friend lost the connection") != std::string::npos;
  })) << creator_->notices();
  ASSERT_TRUE(Play({creator_.get(), friend_.get()}, [&] { return creator_->game().ended(); }))
      << creator_->notices();
  EXPECT_NE(creator_->platform().window_title().find("your friend has left"), std::string::npos);
  network.CutNow(false);
  ASSERT_TRUE(Play({creator_.get(), friend_.get()}, [&] { return friend_->game().ended(); }))
      << friend_->notices();
  // The room had ended when the creator left: the friend's record brings it back, with the
  // creator's seat held for its grace, which runs out in turn.
  EXPECT_NE(server.Log().find("taken back from a record of seat 2"), std::string::npos)
      << server.Log();
  EXPECT_NE(friend_->platform().window_title().find("your friend has left"), std::string::npos)
      << friend_->platform().window_title();
  // Each deals a game of its own with 6 stones a pit.
  for (FriendPlayer* player : {creator_.get(), friend_.get()}) {
    player->Press(StonesPoint(6));
    player->Pass();
    player->Press(kNewGamePoint);
    ASSERT_TRUE(Play({player}, [&] {
      return player->state().board[1].size() == 6u && player->state().board[8].size() == 6u;
    }));
  }
}

// A room that cannot be had says why in the title and on the console, and the game is then
// this device's own again: New deals at once, with no server.
TEST_F(FriendGameTest, ARoomThatCannotBeHadIsSaidAndTheGamePlaysOnThisDevice) {
  ServerProcess server(folder_, With(), kSecret);
  // A port where nothing listens, given up on quickly.
  unsigned short nowhere = 0;
  {
    TcpRelay closed(server.port());
    nowhere = closed.port();
  }
  platform::ConnectionLimits impatient;
  impatient.give_up_seconds = 0.5;
  struct Case {
    std::string name;
    FriendGame::Role role;
    std::string address;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"unreachable", FriendGame::Role::kCreate, PageOn(nowhere), "the server cannot be reached"},
      {"no such room", FriendGame::Role::kJoin,
       PageOn(server.port()) + "#room=0123456789abcdef0123456789abcdef",
       std::string(online::ErrorText(online::ErrorCode::NoSuchRoom))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FriendPlayer player(c.role, c.address, arrivals_, impatient);
    ASSERT_TRUE(Play({&player}, [&] { return player.game().ended(); })) << player.notices();
    EXPECT_NE(player.platform().window_title().find(c.said), std::string::npos)
        << player.platform().window_title();
    EXPECT_NE(player.notices().find(c.said), std::string::npos) << player.notices();
    player.Press(kNewGamePoint);
    ASSERT_TRUE(Play({&player}, [&] { return !player.state().board[1].empty(); }));
  }
}

}  // namespace
}  // namespace tumbrix::testing
