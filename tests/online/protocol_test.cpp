// The protocol's messages: each kind survives the trip through text, and every text that is not
// one of them, or bends a bound, is refused with its code.
#include "online/protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace tumbrix::online {
namespace {

const std::string kCode(kRoomCodeLength, 'a');
const std::string kHash(kKeyedHashLength, '0');

GameRecord SomeRecord() {
  GameRecord record;
  record.seq = 41;
  record.game = 3;
  record.seed = kSeedLimit - 1;
  record.stones = 5;
  record.next_stones = 6;
  record.joined = true;
  record.moves = {8, 3, 13, 1};
  record.proof = kHash;
  return record;
}

TEST(ClientMessages, SurviveTheTripThroughText) {
  const std::vector<ClientMessage> messages = {
      CreateRoom{},
      JoinRoom{kCode},
      ResumeSeat{kCode, Seat::Second, kHash, std::nullopt},
      ResumeSeat{kCode, Seat::First, kHash, SomeRecord()},
      PlayPit{7, 12, 9},
      NewGame{},
      ChooseStones{6},
      LeaveRoom{},
  };
  for (const ClientMessage& message : messages) {
    const std::string text = Serialise(message);
    const auto parsed = ParseClientMessage(text);
    ASSERT_TRUE(std::holds_alternative<ClientMessage>(parsed)) << text;
    EXPECT_EQ(Serialise(std::get<ClientMessage>(parsed)), text);
    EXPECT_EQ(std::get<ClientMessage>(parsed).index(), message.index()) << text;
  }
  const auto resume = std::get<ClientMessage>(
      ParseClientMessage(Serialise(ResumeSeat{kCode, Seat::First, kHash, SomeRecord()})));
  EXPECT_EQ(std::get<ResumeSeat>(resume).record, SomeRecord());
}

TEST(ServerMessages, SurviveTheTripThroughText) {
  RoomState state;
  state.record = SomeRecord();
  state.turn = Seat::Second;
  state.over = true;
  state.presence = {Presence::Away, Presence::Gone};
  state.board = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const std::vector<ServerMessage> messages = {
      Welcome{kCode, Seat::Second, kHash},
      state,
      Refusal{ErrorCode::NotYourTurn, "move"},
  };
  for (const ServerMessage& message : messages) {
    const std::string text = Serialise(message);
    const std::optional<ServerMessage> parsed = ParseServerMessage(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(Serialise(*parsed), text);
  }
}

TEST(ServerMessages, WithACountNoBoardHoldsAreRefused) {
  RoomState state;
  state.record = SomeRecord();
  state.board[3] = 12 * kMostStonesPerPitOnline;
  ASSERT_TRUE(ParseServerMessage(Serialise(ServerMessage{state})));
  state.board[3] = 12 * kMostStonesPerPitOnline + 1;
  EXPECT_FALSE(ParseServerMessage(Serialise(ServerMessage{state})));
  // A count beyond an int, cut short, would read back as another.
  state.board[3] = 72;
  std::string text = Serialise(ServerMessage{state});
  text.replace(text.find(",72,", text.find("\"board\":")), 4, ",55555555546,");
  EXPECT_FALSE(ParseServerMessage(text));
}

TEST(ErrorCodes, HaveDistinctNamesAndATextEach) {
  for (int i = 0; i <= static_cast<int>(ErrorCode::RoomEnded); ++i) {
    const auto code = static_cast<ErrorCode>(i);
    EXPECT_EQ(ErrorOfName(ErrorName(code)), code) << ErrorName(code);
    EXPECT_FALSE(ErrorText(code).empty()) << ErrorName(code);
  }
}

struct RefusedText {
  std::string name;
  std::string text;
  ErrorCode code;
};

class RefusedTexts : public ::testing::TestWithParam<RefusedText> {};

TEST_P(RefusedTexts, AreRefusedWithTheirCode) {
  const auto parsed = ParseClientMessage(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<ErrorCode>(parsed)) << GetParam().text;
  EXPECT_EQ(ErrorName(std::get<ErrorCode>(parsed)), ErrorName(GetParam().code));
}

std::string Join(const std::string& code) {
  return R"({"v":1,"type":"join","room":")" + code + "\"}";
}
std::string Resume(const std::string& rest) {
  return R"({"v":1,"type":"resume","room":")" + kCode + R"(","seat":1,"token":")" + kHash + "\"" +
         rest + "}";
}
std::string Moves(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += (i == 0 ? "8" : ",8");
  return R"(,"seq":1,"game":1,"seed":1,"stones":3,"next_stones":3,"joined":true,"moves":[)" + list +
         R"(],"proof":")" + kHash + "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Protocol, RefusedTexts,
    ::testing::Values(
        RefusedText{"empty", "", ErrorCode::BadMessage},
        RefusedText{"not_json", "{not json", ErrorCode::BadMessage},
        RefusedText{"an_array", R"([1,2])", ErrorCode::BadMessage},
        RefusedText{"trailing_text", R"({"v":1,"type":"create"}x)", ErrorCode::BadMessage},
        RefusedText{"two_objects", R"({"v":1,"type":"create"}{})", ErrorCode::BadMessage},
        RefusedText{"key_twice", R"({"v":1,"type":"create","type":"leave"})",
                    ErrorCode::BadMessage},
        RefusedText{"unknown_key", R"({"v":1,"type":"create","admin":true})",
                    ErrorCode::BadMessage},
        RefusedText{"unknown_type", R"({"v":1,"type":"cheat"})", ErrorCode::BadMessage},
        RefusedText{"no_type", R"({"v":1})", ErrorCode::BadMessage},
        RefusedText{"type_not_a_string", R"({"v":1,"type":7})", ErrorCode::BadMessage},
        RefusedText{"no_version", R"({"type":"create"})", ErrorCode::BadMessage},
        RefusedText{"version_a_string", R"({"v":"1","type":"create"})", ErrorCode::BadMessage},
        RefusedText{"version_two", R"({"v":2,"type":"create"})", ErrorCode::BadVersion},
        RefusedText{"version_zero", R"({"v":0,"type":"create"})", ErrorCode::BadVersion},
        RefusedText{"nested_object", R"({"v":1,"type":"create","x":{}})", ErrorCode::BadMessage},
        RefusedText{"escape_in_string", R"({"v":1,"type":"cre\u0061te"})", ErrorCode::BadMessage},
        RefusedText{"control_in_string", "{\"v\":1,\"type\":\"cre\tate\"}", ErrorCode::BadMessage},
        RefusedText{"non_ascii", "{\"v\":1,\"type\":\"cr\xc3\xa9\"}", ErrorCode::BadMessage},
        RefusedText{"fraction", R"({"v":1.0,"type":"create"})", ErrorCode::BadMessage},
        RefusedText{"leading_zero", R"({"v":01,"type":"create"})", ErrorCode::BadMessage},
        RefusedText{"huge_number", R"({"v":99999999999999999999,"type":"create"})",
                    ErrorCode::BadMessage},
        RefusedText{"long_string", R"({"v":1,"type":")" + std::string(200, 'x') + "\"}",
                    ErrorCode::BadMessage},
        RefusedText{"room_code_short", Join(kCode.substr(1)), ErrorCode::BadMessage},
        RefusedText{"room_code_upper_case", Join(std::string(kRoomCodeLength, 'A')),
                    ErrorCode::BadMessage},
        RefusedText{"room_code_not_hex", Join(std::string(kRoomCodeLength, 'g')),
                    ErrorCode::BadMessage},
        RefusedText{"join_without_code", R"({"v":1,"type":"join"})", ErrorCode::BadMessage},
        RefusedText{"seat_three",
                    R"({"v":1,"type":"resume","room":")" + kCode + R"(","seat":3,"token":")" +
                        kHash + "\"}",
                    ErrorCode::BadMessage},
        RefusedText{"token_short",
                    R"({"v":1,"type":"resume","room":")" + kCode + R"(","seat":1,"token":"ab"})",
                    ErrorCode::BadMessage},
        RefusedText{"record_half_given", Resume(R"(,"seq":3,"proof":")" + kHash + "\""),
                    ErrorCode::BadMessage},
        RefusedText{"record_too_long", Resume(Moves(kMaxMovesPerGame + 1)), ErrorCode::BadMessage},
        RefusedText{
            "record_stones_seven",
            Resume(
                R"(,"seq":1,"game":1,"seed":1,"stones":7,"next_stones":3,"joined":true,"moves":[],"proof":")" +
                kHash + "\""),
            ErrorCode::BadMessage},
        RefusedText{"pit_off_the_board", R"({"v":1,"type":"move","game":1,"ply":0,"pit":14})",
                    ErrorCode::BadMessage},
        RefusedText{"pit_negative", R"({"v":1,"type":"move","game":1,"ply":0,"pit":-1})",
                    ErrorCode::BadMessage},
        RefusedText{"move_without_ply", R"({"v":1,"type":"move","game":1,"pit":9})",
                    ErrorCode::BadMessage},
        RefusedText{"stones_two", R"({"v":1,"type":"stones","count":2})", ErrorCode::BadMessage},
        RefusedText{"stones_seven", R"({"v":1,"type":"stones","count":7})", ErrorCode::BadMessage}),
    testing::CaseName());

TEST(RecordsWithinBounds, FitTheLongestClientMessage) {
  GameRecord record = SomeRecord();
  record.seq = kSeedLimit - 1;
  record.game = 0xFFFFFFFF;
  record.moves.assign(kMaxMovesPerGame, 13);
  const std::string text = Serialise(ResumeSeat{kCode, Seat::Second, kHash, record});
  EXPECT_LE(text.size(), kLongestClientMessage);
  EXPECT_TRUE(std::holds_alternative<ClientMessage>(ParseClientMessage(text)));
}

TEST(RecordsWithinBounds, AreRead) {
  const auto parsed = ParseClientMessage(Resume(Moves(kMaxMovesPerGame)));
  ASSERT_TRUE(std::holds_alternative<ClientMessage>(parsed));
  EXPECT_EQ(std::get<ResumeSeat>(std::get<ClientMessage>(parsed)).record->moves.size(),
            kMaxMovesPerGame);
}

}  // namespace
}  // namespace tumbrix::online
