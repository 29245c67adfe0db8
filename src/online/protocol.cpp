#include "online/protocol.h"

#include <array>
#include <type_traits>

#include "online/json_text.h"

namespace tumbrix::online {

namespace {

struct ErrorEntry {
  ErrorCode code;
  std::string_view name;
  std::string_view text;
};

constexpr std::array kErrors = {
    ErrorEntry{ErrorCode::BadMessage, "bad_message", "The message is not one of the protocol."},
    ErrorEntry{ErrorCode::BadVersion, "bad_version", "The protocol version is not this server's."},
    ErrorEntry{ErrorCode::TooLarge, "too_large", "The message is too large."},
    ErrorEntry{ErrorCode::TooManyMessages, "too_many_messages", "Too many messages a second."},
    ErrorEntry{ErrorCode::TooManyRooms, "too_many_rooms", "Too many rooms from this address."},
    ErrorEntry{ErrorCode::ServerFull, "server_full", "The server holds all the rooms it can."},
    ErrorEntry{ErrorCode::NoSuchRoom, "no_such_room", "There is no room with this code."},
    ErrorEntry{ErrorCode::RoomFull, "room_full", "Both seats of the room are taken."},
    ErrorEntry{ErrorCode::BadToken, "bad_token", "The token is not this seat's."},
    ErrorEntry{ErrorCode::SeatGivenUp, "seat_given_up", "The seat was given up."},
    ErrorEntry{ErrorCode::NotInRoom, "not_in_room", "Create or join a room first."},
    ErrorEntry{ErrorCode::AlreadyInRoom, "already_in_room", "This connection has a seat."},
    ErrorEntry{ErrorCode::NotYourTurn, "not_your_turn", "It is the other player's turn."},
    ErrorEntry{ErrorCode::NotYourPit, "not_your_pit", "The pit is not one of your row."},
    ErrorEntry{ErrorCode::EmptyPit, "empty_pit", "The pit is empty."},
    ErrorEntry{ErrorCode::GameOver, "game_over", "The game is over."},
    ErrorEntry{ErrorCode::GameTooLong, "game_too_long", "The game has reached its longest."},
    ErrorEntry{ErrorCode::Stale, "stale", "The move is for a position that has passed."},
    ErrorEntry{ErrorCode::BadRecord, "bad_record", "The record is not one this server made."},
    ErrorEntry{ErrorCode::RecordMismatch, "record_mismatch",
               "The record does not agree with the room's."},
    ErrorEntry{ErrorCode::WaitingForFriend, "waiting_for_friend",
               "The room waits for the friend to come back."},
    ErrorEntry{ErrorCode::RoomEnded, "room_ended", "The room has ended."},
};

constexpr std::array<std::string_view, 4> kPresenceNames = {"open", "here", "away", "gone"};

// Reads typed fields of an object, remembering the first that is missing or out of bounds.
class Fields {
 public:
  explicit Fields(const JsonObject& object) : object_(object) {}

  bool ok() const { return ok_; }
  bool Has(std::string_view key) const { return FindJsonValue(object_, key) != nullptr; }

  std::string String(std::string_view key) {
    const std::string* s = Find<std::string>(key);
    return s != nullptr ? *s : std::string();
  }
  std::int64_t Integer(std::string_view key, std::int64_t lowest, std::int64_t highest) {
    const std::int64_t* n = Find<std::int64_t>(key);
    if (n == nullptr) return lowest;
    if (*n < lowest || *n > highest) ok_ = false;
    return *n;
  }
  bool Boolean(std::string_view key) {
    const bool* b = Find<bool>(key);
    return b != nullptr && *b;
  }
  std::vector<std::int64_t> Integers(std::string_view key, std::size_t longest, std::int64_t lowest,
                                     std::int64_t highest) {
    const std::vector<std::int64_t>* values = Find<std::vector<std::int64_t>>(key);
    if (values == nullptr) return {};
    if (values->size() > longest) ok_ = false;
    for (const std::int64_t n : *values) {
      if (n < lowest || n > highest) ok_ = false;
    }
    return *values;
  }
  void Fail() { ok_ = false; }
  // Refuses any key but those read.
  void OnlyThese(std::initializer_list<std::string_view> keys) {
    for (const auto& [key, value] : object_) {
      bool known = false;
      for (const std::string_view k : keys) known = known || k == key;
      if (!known) ok_ = false;
    }
  }

 private:
  template <typename T>
  const T* Find(std::string_view key) {
    const JsonValue* found = FindJsonValue(object_, key);
    if (found == nullptr) {
      ok_ = false;
      return nullptr;
    }
    const T* value = std::get_if<T>(found);
    if (value == nullptr) ok_ = false;
    return value;
  }

  const JsonObject& object_;
  bool ok_ = true;
};

constexpr std::int64_t kMaxSeq = kMaxJsonInteger;
constexpr std::int64_t kMostStonesOnBoard = 12 * kMostStonesPerPitOnline;
constexpr std::int64_t kMaxGameNumber = 0xFFFFFFFF;

bool IsLowerHex(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::vector<std::int64_t> Wide(const std::vector<PositionIndex>& moves) {
  return {moves.begin(), moves.end()};
}

GameRecord ReadRecord(Fields& fields) {
  GameRecord record;
  record.seq = static_cast<std::uint64_t>(fields.Integer("seq", 0, kMaxSeq));
  record.game = static_cast<std::uint32_t>(fields.Integer("game", 1, kMaxGameNumber));
  record.seed = static_cast<std::uint64_t>(fields.Integer("seed", 0, kSeedLimit - 1));
  record.stones = static_cast<std::int16_t>(
      fields.Integer("stones", kFewestStonesPerPitOnline, kMostStonesPerPitOnline));
  record.next_stones = static_cast<std::int16_t>(
      fields.Integer("next_stones", kFewestStonesPerPitOnline, kMostStonesPerPitOnline));
  record.joined = fields.Boolean("joined");
  // Any position is read; whether it is a legal move is the game's to say.
  for (const std::int64_t pit : fields.Integers("moves", kMaxMovesPerGame, 0, kPositionCount - 1)) {
    record.moves.push_back(static_cast<PositionIndex>(pit));
  }
  record.proof = fields.String("proof");
  if (!IsKeyedHash(record.proof)) fields.Fail();
  return record;
}

void WriteRecord(JsonWriter& writer, const GameRecord& record) {
  writer.Add("seq", static_cast<std::int64_t>(record.seq))
      .Add("game", static_cast<std::int64_t>(record.game))
      .Add("seed", static_cast<std::int64_t>(record.seed))
      .Add("stones", record.stones)
      .Add("next_stones", record.next_stones)
      .Add("joined", record.joined)
      .Add("moves", Wide(record.moves))
      .Add("proof", record.proof);
}

std::optional<Seat> SeatOfNumber(std::int64_t number) {
  if (number == 1) return Seat::First;
  if (number == 2) return Seat::Second;
  return std::nullopt;
}

std::optional<ClientMessage> ReadClientMessage(const std::string& type, Fields& fields) {
  if (type == "create") {
    fields.OnlyThese({"v", "type"});
    return CreateRoom{};
  }
  if (type == "join") {
    JoinRoom join{fields.String("room")};
    fields.OnlyThese({"v", "type", "room"});
    if (!IsRoomCode(join.room)) return std::nullopt;
    return join;
  }
  if (type == "resume") {
    ResumeSeat resume;
    resume.room = fields.String("room");
    const std::optional<Seat> seat = SeatOfNumber(fields.Integer("seat", 1, 2));
    resume.token = fields.String("token");
    if (!IsRoomCode(resume.room) || !seat || !IsKeyedHash(resume.token)) return std::nullopt;
    resume.seat = *seat;
    // The record comes whole or not at all.
    if (fields.Has("proof")) {
      resume.record = ReadRecord(fields);
      std::initializer_list<std::string_view> keys = {
          "v",    "type",   "room",        "seat",   "token", "seq",  "game",
          "seed", "stones", "next_stones", "joined", "moves", "proof"};
      fields.OnlyThese(keys);
    } else {
      fields.OnlyThese({"v", "type", "room", "seat", "token"});
    }
    return resume;
  }
  if (type == "move") {
    PlayPit move;
    move.game = static_cast<std::uint32_t>(fields.Integer("game", 1, kMaxGameNumber));
    move.ply = static_cast<std::uint32_t>(fields.Integer("ply", 0, kMaxMovesPerGame));
    move.pit = static_cast<PositionIndex>(fields.Integer("pit", 0, kPositionCount - 1));
    fields.OnlyThese({"v", "type", "game", "ply", "pit"});
    return move;
  }
  if (type == "new_game") {
    fields.OnlyThese({"v", "type"});
    return NewGame{};
  }
  if (type == "stones") {
    ChooseStones choice;
    choice.count = static_cast<std::int16_t>(
        fields.Integer("count", kFewestStonesPerPitOnline, kMostStonesPerPitOnline));
    fields.OnlyThese({"v", "type", "count"});
    return choice;
  }
  if (type == "leave") {
    fields.OnlyThese({"v", "type"});
    return LeaveRoom{};
  }
  return std::nullopt;
}

std::optional<ErrorCode> VersionFault(Fields& fields) {
  const std::int64_t version = fields.Integer("v", 0, kMaxJsonInteger);
  if (!fields.ok()) return ErrorCode::BadMessage;
  if (version != kProtocolVersion) return ErrorCode::BadVersion;
  return std::nullopt;
}

}  // namespace

std::string_view ErrorName(ErrorCode code) {
  for (const ErrorEntry& entry : kErrors) {
    if (entry.code == code) return entry.name;
  }
  return "bad_message";
}

std::string_view ErrorText(ErrorCode code) {
  for (const ErrorEntry& entry : kErrors) {
    if (entry.code == code) return entry.text;
  }
  return "";
}

std::optional<ErrorCode> ErrorOfName(std::string_view name) {
  for (const ErrorEntry& entry : kErrors) {
    if (entry.name == name) return entry.code;
  }
  return std::nullopt;
}

std::string_view PresenceName(Presence presence) {
  return kPresenceNames[static_cast<std::size_t>(presence)];
}

bool IsRoomCode(std::string_view text) { return IsLowerHex(text, kRoomCodeLength); }
bool IsKeyedHash(std::string_view text) { return IsLowerHex(text, kKeyedHashLength); }

std::string RecordProofText(std::string_view room, const GameRecord& record) {
  std::string text = "tumbrix-record-1|";
  text += room;
  for (const std::uint64_t n :
       {record.seq, std::uint64_t{record.game}, record.seed,
        static_cast<std::uint64_t>(record.stones), static_cast<std::uint64_t>(record.next_stones),
        std::uint64_t{record.joined}}) {
    text += '|';
    text += std::to_string(n);
  }
  text += '|';
  for (const PositionIndex pit : record.moves) {
    text += std::to_string(pit);
    text += ',';
  }
  return text;
}

std::variant<ClientMessage, ErrorCode> ParseClientMessage(std::string_view text) {
  const std::optional<JsonObject> object = ParseJsonObject(text);
  if (!object) return ErrorCode::BadMessage;
  Fields fields(*object);
  if (const std::optional<ErrorCode> fault = VersionFault(fields)) return *fault;
  const std::string type = fields.String("type");
  std::optional<ClientMessage> message = ReadClientMessage(type, fields);
  if (!message || !fields.ok()) return ErrorCode::BadMessage;
  return *message;
}

std::string_view TypeName(const ClientMessage& message) {
  constexpr std::array<std::string_view, std::variant_size_v<ClientMessage>> kNames = {
      "create", "join", "resume", "move", "new_game", "stones", "leave"};
  return kNames[message.index()];
}

std::string Serialise(const ClientMessage& message) {
  JsonWriter writer;
  writer.Add("v", kProtocolVersion).Add("type", TypeName(message));
  std::visit(
      [&writer](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, JoinRoom>) {
          writer.Add("room", m.room);
        } else if constexpr (std::is_same_v<T, ResumeSeat>) {
          writer.Add("room", m.room).Add("seat", SeatNumber(m.seat)).Add("token", m.token);
          if (m.record) WriteRecord(writer, *m.record);
        } else if constexpr (std::is_same_v<T, PlayPit>) {
          writer.Add("game", static_cast<std::int64_t>(m.game))
              .Add("ply", static_cast<std::int64_t>(m.ply))
              .Add("pit", m.pit);
        } else if constexpr (std::is_same_v<T, ChooseStones>) {
          writer.Add("count", m.count);
        }
      },
      message);
  return writer.Finish();
}

std::string Serialise(const ServerMessage& message) {
  JsonWriter writer;
  writer.Add("v", kProtocolVersion);
  std::visit(
      [&writer](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Welcome>) {
          writer.Add("type", "welcome")
              .Add("room", m.room)
              .Add("seat", SeatNumber(m.seat))
              .Add("token", m.token);
        } else if constexpr (std::is_same_v<T, RoomState>) {
          writer.Add("type", "state");
          WriteRecord(writer, m.record);
          writer.Add("turn", SeatNumber(m.turn))
              .Add("over", m.over)
              .Add("seat1", PresenceName(m.presence[0]))
              .Add("seat2", PresenceName(m.presence[1]))
              .Add("board", std::vector<std::int64_t>(m.board.begin(), m.board.end()));
        } else {
          writer.Add("type", "error")
              .Add("code", ErrorName(m.code))
              .Add("text", ErrorText(m.code))
              .Add("refused", m.refused);
        }
      },
      message);
  return writer.Finish();
}

std::optional<ServerMessage> ParseServerMessage(std::string_view text) {
  const std::optional<JsonObject> object = ParseJsonObject(text);
  if (!object) return std::nullopt;
  Fields fields(*object);
  if (VersionFault(fields)) return std::nullopt;
  const std::string type = fields.String("type");
  if (type == "welcome") {
    Welcome welcome{fields.String("room"), Seat::First, fields.String("token")};
    const std::optional<Seat> seat = SeatOfNumber(fields.Integer("seat", 1, 2));
    fields.OnlyThese({"v", "type", "room", "seat", "token"});
    if (!fields.ok() || !seat || !IsRoomCode(welcome.room) || !IsKeyedHash(welcome.token)) {
      return std::nullopt;
    }
    welcome.seat = *seat;
    return welcome;
  }
  if (type == "state") {
    RoomState state;
    state.record = ReadRecord(fields);
    const std::optional<Seat> turn = SeatOfNumber(fields.Integer("turn", 1, 2));
    state.over = fields.Boolean("over");
    const std::array<std::string, 2> presence = {fields.String("seat1"), fields.String("seat2")};
    for (std::size_t seat = 0; seat < 2; ++seat) {
      bool known = false;
      for (std::size_t p = 0; p < kPresenceNames.size(); ++p) {
        if (presence[seat] == kPresenceNames[p]) {
          state.presence[seat] = static_cast<Presence>(p);
          known = true;
        }
      }
      if (!known) return std::nullopt;
    }
    const std::vector<std::int64_t> board =
        fields.Integers("board", kPositionCount, 0, kMostStonesOnBoard);
    std::initializer_list<std::string_view> keys = {
        "v",     "type",  "seq",  "game", "seed",  "stones", "next_stones", "joined",
        "moves", "proof", "turn", "over", "seat1", "seat2",  "board"};
    fields.OnlyThese(keys);
    if (!fields.ok() || !turn || board.size() != kPositionCount) return std::nullopt;
    state.turn = *turn;
    for (std::size_t i = 0; i < board.size(); ++i) state.board[i] = static_cast<int>(board[i]);
    return state;
  }
  if (type == "error") {
    const std::optional<ErrorCode> code = ErrorOfName(fields.String("code"));
    fields.String("text");
    Refusal refusal{code.value_or(ErrorCode::BadMessage), fields.String("refused")};
    fields.OnlyThese({"v", "type", "code", "text", "refused"});
    if (!fields.ok() || !code) return std::nullopt;
    return refusal;
  }
  return std::nullopt;
}

}  // namespace tumbrix::online
