// Rooms on a running server, seat by seat, with the game each test keeps of its own to check
// the server's states against: dealt from the room's seed and played by the same rules.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "online/online_game.h"
#include "online/protocol.h"
#include "server/play_client.h"

namespace tumbrix::testing {

inline SeatedClient CreateRoom(unsigned short port, const std::string& forwarded_for = "") {
  SeatedClient seated;
  seated.client = std::make_unique<PlayClient>(port, forwarded_for);
  seated.client->Send(online::CreateRoom{});
  seated.welcome = seated.client->ExpectWelcome();
  seated.last = seated.client->ExpectState();
  return seated;
}

struct RoomPair {
  SeatedClient first;
  SeatedClient second;
  SeatedClient& Seat(online::Seat seat) { return seat == online::Seat::First ? first : second; }
};

inline RoomPair MakeRoom(unsigned short port) {
  RoomPair pair;
  pair.first = CreateRoom(port);
  pair.second.client = std::make_unique<PlayClient>(port);
  pair.second.client->Send(online::JoinRoom{pair.first.welcome.room});
  pair.second.welcome = pair.second.client->ExpectWelcome();
  pair.second.last = pair.second.client->ExpectState();
  pair.first.last = pair.first.client->ExpectState();
  return pair;
}

inline online::PlayPit MoveMessage(const online::RoomState& state, PositionIndex pit) {
  return {state.record.game, static_cast<std::uint32_t>(state.record.moves.size()), pit};
}

inline online::OnlineGame LocalGame(const online::RoomState& state) {
  std::optional<online::OnlineGame> game =
      online::OnlineGame::Replay(state.record.seed, state.record.stones, state.record.moves);
  EXPECT_TRUE(game) << "the server's record does not replay";
  return game.value_or(online::OnlineGame(state.record.seed, state.record.stones));
}

// The first pit, from the given one on, that the rules let the side to move play.
inline PositionIndex LegalPit(const online::OnlineGame& game, int from = 0) {
  for (int i = 0; i < kPositionCount; ++i) {
    const auto pit = static_cast<PositionIndex>((from + i) % kPositionCount);
    if (game.Judge(game.ToMove(), pit) == online::MoveVerdict::Legal) return pit;
  }
  ADD_FAILURE() << "no legal pit";
  return 0;
}

// Both seats hear the state that follows: the very next one, with the local game's position.
inline void ExpectNextStates(RoomPair& pair, const online::OnlineGame& local) {
  for (SeatedClient* seated : {&pair.first, &pair.second}) {
    const online::RoomState state = seated->client->ExpectState();
    EXPECT_EQ(state.record.seq, seated->last.record.seq + 1);
    EXPECT_EQ(state.record.moves, local.moves());
    EXPECT_EQ(state.board, local.Counts());
    EXPECT_EQ(state.turn, local.ToMove());
    EXPECT_EQ(state.over, local.Over());
    seated->last = state;
  }
}

// The side to move plays the local game's choice, and both seats see it.
inline void PlayAndCheck(RoomPair& pair, online::OnlineGame& local, PositionIndex pit) {
  SeatedClient& mover = pair.Seat(local.ToMove());
  mover.client->Send(MoveMessage(mover.last, pit));
  local.Play(pit);
  ExpectNextStates(pair, local);
}

}  // namespace tumbrix::testing
