#include "shell/online/friend_game.h"

#include <variant>

namespace tumbrix {
namespace {

// States not yet shown beyond this are dropped, oldest first: each state is whole, so the
// screen still reaches the latest, only without the animation of what was dropped.
constexpr std::size_t kMaxUnshownStates = 1024;
constexpr std::string_view kTitle = "Tumbrix";

std::string Titled(std::string_view words) {
  return std::string(kTitle) + " - " + std::string(words);
}

}  // namespace

FriendGame::FriendGame(platform::Connection& connection, Role role, PageAddress page,
                       platform::Platform& platform, Console& invitations, Console& notices)
    : connection_(connection),
      role_(role),
      page_(std::move(page)),
      platform_(platform),
      invitations_(invitations),
      notices_(notices) {
  ShowTitle();
}

FriendGame::~FriendGame() {
  if (!left_) Leave();
}

void FriendGame::TakeArrivals() {
  while (std::optional<platform::ConnectionEvent> event = connection_.Poll()) {
    switch (event->kind) {
      case platform::ConnectionEvent::Kind::kOpened:
        Opened();
        break;
      case platform::ConnectionEvent::Kind::kMessage:
        Received(event->text);
        break;
      case platform::ConnectionEvent::Kind::kLost:
        Lost(event->text);
        break;
      case platform::ConnectionEvent::Kind::kFailed:
        Failed(event->text);
        break;
    }
  }
}

void FriendGame::Send(const online::ClientMessage& message) {
  connection_.Send(online::Serialise(message));
}

void FriendGame::Opened() {
  out_of_reach_ = false;
  if (ended_ || left_) return;
  if (const std::optional<online::ClientMessage> resume = room_.Resume()) {
    // The seat back, with the record: a server that lost the room takes it back from it.
    Send(*resume);
  } else if (role_ == Role::kCreate) {
    Send(online::CreateRoom{});
  } else {
    Send(online::JoinRoom{page_.room});
  }
}

void FriendGame::Lost(const std::string& why) {
  if (seated_) {
    Notice("the connection to the server was lost (" + why + "); reconnecting");
  } else if (!out_of_reach_) {
    // Said once for each stretch out of reach; the connection goes on trying.
    out_of_reach_ = true;
    // Also in the title, where the console is not seen: a certificate refused is no network
    // that comes back by itself.
    out_of_reach_why_ = why;
    Notice("the server cannot be reached (" + why + "); trying again");
  }
  seated_ = false;
  ShowTitle();
}

void FriendGame::Failed(const std::string& why) {
  seated_ = false;
  EndRoom("the server cannot be reached: " + why);
}

void FriendGame::EndRoom(const std::string& why) {
  if (ended_) return;
  ended_ = true;
  ended_why_ = why;
  Notice(why);
  connection_.Close();
  ShowTitle();
}

void FriendGame::Received(const std::string& text) {
  if (ended_) return;
  const std::optional<online::ServerMessage> message = online::ParseServerMessage(text);
  if (!message) {
    Notice("a message from the server that the game cannot read was left aside");
    return;
  }
  const bool seated_before = room_.seated();
  const online::Seat seat_before = room_.seat();
  const online::ClientUpdate update = room_.Receive(*message);
  if (update.welcomed) {
    if (room_.seat() != own_seat() || (seated_before && seat_before != room_.seat())) {
      EndRoom("the server gave this player a seat that is not theirs");
      return;
    }
    Welcomed(seated_before);
  } else if (update.refusal) {
    Refused(std::get<online::Refusal>(*message));
  } else {
    StateArrived();
  }
}

void FriendGame::Welcomed(bool again) {
  seated_ = true;
  resend_due_ = again;
  if (!again) {
    // Later connections name the room, so that a proxy can route them to its server.
    connection_.Retarget(page_.Endpoint(room_.room()).target);
    if (role_ == Role::kCreate && !link_given_) {
      link_given_ = true;
      invitations_.Write(page_.InviteLink(room_.room()) + "\n");
      Notice("waiting for your friend to open the link");
    }
  }
  if (again) Notice("back in the room");
  ShowTitle();
}

void FriendGame::StateArrived() {
  if (!seated_) return;
  unshown_.push_back(*room_.state());
  if (unshown_.size() > kMaxUnshownStates) unshown_.pop_front();
  const online::Presence friend_now = room_.FriendPresence();
  if (friend_now != friend_presence_) {
    const bool was_open = friend_presence_ == online::Presence::Open;
    friend_presence_ = friend_now;
    if (friend_now == online::Presence::Here && was_open)
      Notice(role_ == Role::kCreate ? "your friend joined" : "in your friend's room");
    if (friend_now == online::Presence::Here && !was_open) Notice("your friend is back");
    if (friend_now == online::Presence::Away) Notice("your friend lost the connection");
    // Given up for good: once what came before is shown, the room is left and the game is
    // this device's own.
    if (friend_now == online::Presence::Gone) friend_gone_ = true;
  }
  ResendMoveIfDue();
  ShowTitle();
}

void FriendGame::ResendMoveIfDue() {
  if (!resend_due_ || !sent_move_ || !room_.state()) return;
  resend_due_ = false;
  const online::RoomState& state = *room_.state();
  // Sent again only where the server has not played it: a move for a position already past
  // is refused as stale, so it can never be played twice.
  if (state.record.game == sent_move_->game && state.record.moves.size() == sent_move_->ply &&
      state.turn == own_seat() && !state.over) {
    Send(room_.Move(sent_move_->pit));
  } else {
    sent_move_.reset();
  }
}

void FriendGame::Refused(const online::Refusal& refusal) {
  using online::ErrorCode;
  const std::string text(online::ErrorText(refusal.code));
  switch (refusal.code) {
    case ErrorCode::Stale:
    case ErrorCode::NotYourTurn:
    case ErrorCode::NotYourPit:
    case ErrorCode::EmptyPit:
    case ErrorCode::GameOver:
    case ErrorCode::GameTooLong:
      // The server's states say what was played; the move is not waited for any more.
      if (refusal.refused == "move") sent_move_.reset();
      return;
    case ErrorCode::WaitingForFriend:
      // Nothing is played until the friend's record is back; the move goes again after that.
      if (refusal.refused == "move") resend_due_ = true;
      Notice(text);
      return;
    case ErrorCode::RoomEnded:
    case ErrorCode::SeatGivenUp:
    case ErrorCode::BadToken:
    case ErrorCode::NoSuchRoom:
    case ErrorCode::RoomFull:
    case ErrorCode::BadRecord:
    case ErrorCode::RecordMismatch:
    case ErrorCode::TooManyRooms:
    case ErrorCode::ServerFull:
      EndRoom(text);
      return;
    default:
      Notice(text);
      return;
  }
}

bool FriendGame::CaughtUp() const {
  const std::optional<online::RoomState>& latest = room_.state();
  return unshown_.empty() && latest && latest->record.game == shown_game_ &&
         latest->record.moves.size() == shown_ply_;
}

ActionCode FriendGame::Request(ActionCode code, const GameState& shown) {
  if (ended_) return code;
  if (IsMoveCode(code)) {
    const PositionIndex pit = PitOfMove(code);
    // States already shown in full are put away first: a press that comes right after the
    // last animation is the player's answer to it.
    if (NextAction(shown).code != kNoAction) return kNoAction;
    // The row that is not this player's does nothing, nor does a press while the screen is
    // behind the server or a move is on its way.
    if (SideOfPit(pit) != own_side() || !seated_ || !CaughtUp() || sent_move_ || !room_.MayMove() ||
        shown.board[pit].empty())
      return kNoAction;
    sent_move_ = SentMove{shown_game_, static_cast<std::uint32_t>(shown_ply_), pit};
    Send(room_.Move(pit));
    return kNoAction;
  }
  if (code == kNewGameCode) {
    if (seated_ && FriendJoined()) Send(online::NewGame{});
    return kNoAction;
  }
  if (code >= kFirstStonesPerPitCode && code <= kLastStonesPerPitCode) {
    if (seated_ && FriendJoined()) Send(online::ChooseStones{StonesOfCode(code)});
    return kNoAction;
  }
  // The computer does not play in a friend's game.
  if (code == kComputerOpponentCode || code == kComputerMovesFirstCode) return kNoAction;
  return code;
}

FriendGame::Action FriendGame::NextAction(const GameState& shown) {
  while (!unshown_.empty()) {
    const online::RoomState& target = unshown_.front();
    const online::GameRecord& record = target.record;
    // Nothing is dealt until the friend has come.
    if (!record.joined) {
      unshown_.pop_front();
      continue;
    }
    const std::int16_t stones = shown.settings.StonesPerPit();
    if (shown_game_ != record.game) {
      if (stones != record.stones) return {StonesPerPitCode(record.stones)};
      return {kNewGameCode, record.seed, record.game};
    }
    if (shown_ply_ < record.moves.size()) {
      const PositionIndex pit = record.moves[shown_ply_];
      const Side to_move = shown.turn == 1 ? Side{1} : Side{0};
      if (IsMoveCode(MoveCode(pit)) && SideOfPit(pit) == to_move && !shown.board[pit].empty())
        return {MoveCode(pit)};
    } else if (shown_ply_ == record.moves.size()) {
      if (stones != record.next_stones) return {StonesPerPitCode(record.next_stones)};
      bool same = true;
      for (int i = 0; i < kPositionCount; ++i)
        same = same && static_cast<int>(shown.board[i].size()) == target.board[i];
      if (same) {
        unshown_.pop_front();
        continue;
      }
    }
    // This screen and the server disagree: the game is dealt again and its moves shown anew,
    // once; after that the screen is left as it is.
    Notice("this screen and the server disagree about the game");
    if (!dealt_again_) {
      dealt_again_ = true;
      shown_game_ = 0;
      continue;
    }
    unshown_.pop_front();
  }
  if (friend_gone_ && !ended_) {
    if (seated_) Send(online::LeaveRoom{});
    EndRoom("your friend has left; the game goes on on this device");
  }
  return {};
}

void FriendGame::Carried(const Action& action) {
  if (action.code == kNewGameCode) {
    shown_game_ = action.game;
    shown_ply_ = 0;
    dealt_again_ = false;
  } else if (IsMoveCode(action.code)) {
    ++shown_ply_;
  }
  if (sent_move_ && (sent_move_->game != shown_game_ || sent_move_->ply < shown_ply_))
    sent_move_.reset();
}

void FriendGame::Leave() {
  if (left_) return;
  left_ = true;
  if (!ended_ && seated_) Send(online::LeaveRoom{});
  connection_.Close();
}

void FriendGame::ShowTitle() {
  std::string words;
  if (ended_) {
    words = ended_why_;
  } else if (!seated_ && out_of_reach_) {
    words = "the server cannot be reached (" + out_of_reach_why_ + "); trying again";
  } else if (!seated_) {
    words = room_.seated() ? "reconnecting to the server" : "connecting to the server";
  } else if (role_ == Role::kCreate && !FriendJoined()) {
    words = "send your friend this link: " + page_.InviteLink(room_.room());
  } else if (friend_presence_ == online::Presence::Away) {
    words = "your friend lost the connection";
  } else if (friend_presence_ == online::Presence::Gone) {
    words = "your friend has left";
  } else {
    words = role_ == Role::kCreate ? "playing a friend online (you are Player #1)"
                                   : "playing a friend online (you are Player #2)";
  }
  const std::string title = Titled(words);
  if (title == title_) return;
  title_ = title;
  platform_.SetWindowTitle(title_);
}

}  // namespace tumbrix
