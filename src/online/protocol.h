// The messages of a friend's game online, as the server and its clients exchange them over
// WebSocket text frames. docs/protocol.md describes them; this is their one definition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "online/online_game.h"

namespace tumbrix::online {

inline constexpr int kProtocolVersion = 1;
// 128 bits from the server's random source, as lowercase hex.
inline constexpr std::size_t kRoomCodeLength = 32;
// A keyed hash (HMAC-SHA-256) as lowercase hex: a seat's token and a record's proof.
inline constexpr std::size_t kKeyedHashLength = 64;
inline constexpr std::int16_t kFewestStonesPerPitOnline = 3;
inline constexpr std::int16_t kMostStonesPerPitOnline = 6;
inline constexpr std::int16_t kFirstGameStonesPerPit = 3;
// Every client message the protocol allows fits in this many bytes, a resume with the longest
// record included: a server's limit on a message is never below it.
inline constexpr std::size_t kLongestClientMessage = 4096;

// Every reason a message is refused. The names are the protocol's stable codes.
enum class ErrorCode {
  BadMessage,
  BadVersion,
  TooLarge,
  TooManyMessages,
  TooManyRooms,
  ServerFull,
  NoSuchRoom,
  RoomFull,
  BadToken,
  SeatGivenUp,
  NotInRoom,
  AlreadyInRoom,
  NotYourTurn,
  NotYourPit,
  EmptyPit,
  GameOver,
  GameTooLong,
  Stale,
  BadRecord,
  RecordMismatch,
  WaitingForFriend,
  RoomEnded,
};
std::string_view ErrorName(ErrorCode code);
std::string_view ErrorText(ErrorCode code);
std::optional<ErrorCode> ErrorOfName(std::string_view name);

// What a client keeps of its room's current game, and brings back to a server that has lost
// the room. The proof is the server's keyed hash over the rest, so only records the server
// made are taken back.
struct GameRecord {
  std::uint64_t seq = 0;
  std::uint32_t game = 1;
  std::uint64_t seed = 0;
  std::int16_t stones = kFirstGameStonesPerPit;
  std::int16_t next_stones = kFirstGameStonesPerPit;
  bool joined = false;
  std::vector<PositionIndex> moves;
  std::string proof;
  bool operator==(const GameRecord&) const = default;
};

// The text the proof is made over, for the room of that code.
std::string RecordProofText(std::string_view room, const GameRecord& record);

struct CreateRoom {};
struct JoinRoom {
  std::string room;
};
struct ResumeSeat {
  std::string room;
  Seat seat = Seat::First;
  std::string token;
  std::optional<GameRecord> record;
};
struct PlayPit {
  std::uint32_t game = 0;
  std::uint32_t ply = 0;
  PositionIndex pit = 0;
};
struct NewGame {};
struct ChooseStones {
  std::int16_t count = kFirstGameStonesPerPit;
};
struct LeaveRoom {};
using ClientMessage =
    std::variant<CreateRoom, JoinRoom, ResumeSeat, PlayPit, NewGame, ChooseStones, LeaveRoom>;

// The message, or the reason it is refused (BadMessage or BadVersion).
std::variant<ClientMessage, ErrorCode> ParseClientMessage(std::string_view text);
std::string Serialise(const ClientMessage& message);
// The message's type as the protocol names it.
std::string_view TypeName(const ClientMessage& message);

// Where a seat's player is: not yet come (only the friend's), connected, dropped and held for
// a while, or gone for good.
enum class Presence { Open, Here, Away, Gone };
std::string_view PresenceName(Presence presence);

struct Welcome {
  std::string room;
  Seat seat = Seat::First;
  std::string token;
};
struct RoomState {
  GameRecord record;
  Seat turn = Seat::First;
  bool over = false;
  std::array<Presence, 2> presence{Presence::Here, Presence::Open};
  std::array<int, kPositionCount> board{};
};
struct Refusal {
  ErrorCode code = ErrorCode::BadMessage;
  // The type of the refused message, when it had one.
  std::string refused;
};
using ServerMessage = std::variant<Welcome, RoomState, Refusal>;

std::string Serialise(const ServerMessage& message);
std::optional<ServerMessage> ParseServerMessage(std::string_view text);

bool IsRoomCode(std::string_view text);
bool IsKeyedHash(std::string_view text);

}  // namespace tumbrix::online
