// A client's side of a room: what each message from the server asks of the screen, the
// messages it sends, and the links it makes and reads.
#include "online/client_room.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace tumbrix::online {
namespace {

const std::string kCode = "0123456789abcdef0123456789abcdef";
const std::string kToken(kKeyedHashLength, 'e');

RoomState StateOf(std::uint64_t seq, std::uint32_t game, std::vector<PositionIndex> moves) {
  RoomState state;
  state.record.seq = seq;
  state.record.game = game;
  state.record.seed = 1000 + game;
  state.record.moves = std::move(moves);
  state.record.proof = std::string(kKeyedHashLength, '0');
  state.presence = {Presence::Here, Presence::Here};
  return state;
}

TEST(ClientRoom, TellsTheScreenWhatToDealAndWhichMovesItHasNotShown) {
  ClientRoom room;
  EXPECT_FALSE(room.Resume());
  EXPECT_TRUE(room.Receive(Welcome{kCode, Seat::Second, kToken}).welcomed);
  EXPECT_EQ(room.seat(), Seat::Second);

  ClientUpdate update = room.Receive(StateOf(2, 1, {10, 12}));
  EXPECT_TRUE(update.deal);
  EXPECT_EQ(update.moves_to_play, (std::vector<PositionIndex>{10, 12}));
  EXPECT_TRUE(update.presence_changed);

  update = room.Receive(StateOf(3, 1, {10, 12, 4}));
  EXPECT_FALSE(update.deal);
  EXPECT_FALSE(update.missed_states);
  EXPECT_FALSE(update.presence_changed);
  EXPECT_EQ(update.moves_to_play, (std::vector<PositionIndex>{4}));

  // Two states missed: the latest brings both moves.
  update = room.Receive(StateOf(6, 1, {10, 12, 4, 2, 9}));
  EXPECT_TRUE(update.missed_states);
  EXPECT_EQ(update.moves_to_play, (std::vector<PositionIndex>{2, 9}));

  RoomState away = StateOf(7, 1, {10, 12, 4, 2, 9});
  away.presence[0] = Presence::Away;
  update = room.Receive(away);
  EXPECT_TRUE(update.presence_changed);
  EXPECT_TRUE(update.moves_to_play.empty());
  EXPECT_EQ(room.FriendPresence(), Presence::Away);

  update = room.Receive(StateOf(8, 2, {}));
  EXPECT_TRUE(update.deal);
  EXPECT_TRUE(update.moves_to_play.empty());

  // A state that does not continue what was shown: deal again and play all of it.
  room.Receive(StateOf(9, 2, {11}));
  update = room.Receive(StateOf(10, 2, {12, 3}));
  EXPECT_TRUE(update.deal);
  EXPECT_EQ(update.moves_to_play, (std::vector<PositionIndex>{12, 3}));

  EXPECT_EQ(room.Receive(Refusal{ErrorCode::NotYourTurn, "move"}).refusal, ErrorCode::NotYourTurn);
}

TEST(ClientRoom, SendsItsMovesForThePositionItShowsAndResumesWithItsRecord) {
  ClientRoom room;
  room.Receive(Welcome{kCode, Seat::First, kToken});
  RoomState state = StateOf(4, 3, {9, 2});
  state.turn = Seat::First;
  room.Receive(state);
  EXPECT_TRUE(room.MayMove());
  const auto move = std::get<PlayPit>(room.Move(11));
  EXPECT_EQ(move.game, 3u);
  EXPECT_EQ(move.ply, 2u);
  EXPECT_EQ(move.pit, 11);
  const auto resume = std::get<ResumeSeat>(*room.Resume());
  EXPECT_EQ(resume.room, kCode);
  EXPECT_EQ(resume.seat, Seat::First);
  EXPECT_EQ(resume.token, kToken);
  EXPECT_EQ(resume.record, state.record);

  state.turn = Seat::Second;
  room.Receive(state);
  EXPECT_FALSE(room.MayMove());
}

struct LinkCase {
  std::string name;
  std::string link;
  std::optional<std::string> room;
};

class Links : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Links, GiveTheirRoomOnlyWhenItIsOne) {
  EXPECT_EQ(RoomOfLink(GetParam().link), GetParam().room);
}

INSTANTIATE_TEST_SUITE_P(
    ClientRoom, Links,
    ::testing::Values(
        LinkCase{"fragment", "https://example.org/#room=" + kCode, kCode},
        LinkCase{"query", "http://192.168.1.5:8640/?room=" + kCode, kCode},
        LinkCase{"query_among_others", "http://h/?v=2&room=" + kCode + "&x=1", kCode},
        LinkCase{"invite_link", InviteLink("http://127.0.0.1:8640/#old", kCode), kCode},
        LinkCase{"no_room", "https://example.org/", std::nullopt},
        LinkCase{"short_code", "https://example.org/#room=" + kCode.substr(1), std::nullopt},
        LinkCase{"long_code", "https://example.org/#room=" + kCode + "0", std::nullopt},
        LinkCase{"upper_case", "https://example.org/#room=0123456789ABCDEF0123456789ABCDEF",
                 std::nullopt},
        LinkCase{"other_name", "https://example.org/#rooms=" + kCode, std::nullopt}),
    tumbrix::testing::CaseName());

TEST(ClientRoom, MakesTheInviteLinkAndTheEndpointFromThePagesAddress) {
  EXPECT_EQ(InviteLink("http://127.0.0.1:8640/", kCode), "http://127.0.0.1:8640/#room=" + kCode);
  EXPECT_EQ(InviteLink("https://e.org/game/#room=" + std::string(32, 'f'), kCode),
            "https://e.org/game/#room=" + kCode);
  EXPECT_EQ(EndpointOfPage("http://127.0.0.1:8640/"), "ws://127.0.0.1:8640/play");
  EXPECT_EQ(EndpointOfPage("https://e.org/game/index.html#room=" + kCode, kCode),
            "wss://e.org/play?room=" + kCode);
  EXPECT_EQ(EndpointOfPage("ftp://e.org/"), std::nullopt);
  EXPECT_EQ(EndpointOfPage("https://user@e.org/"), std::nullopt);
  EXPECT_EQ(EndpointOfPage("https:///"), std::nullopt);
}

}  // namespace
}  // namespace tumbrix::online
