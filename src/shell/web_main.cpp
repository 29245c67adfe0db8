// The game in a browser page: the same program as on the desktop, on the web backend. What the
// desktop prints (a fatal start-up message) goes to the page as text. The page starts the module
// with the desktop's option, --computer=LEVEL, when the address or the player's earlier choice
// names a level, and hands the running game the level its bar chooses; for a friend's game
// online it starts it with the desktop's --play-friend=PAGE or --join=LINK, and what happens in
// the room goes to the page's notice.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/connection.h"
#include "platform/web/web_platform.h"
#include "shell/command_line.h"
#include "shell/online/friend_game.h"
#include "shell/online/friend_link.h"
#include "shell/program.h"

namespace {

// Kept until the game ends, then shown on the page in one piece.
class PageConsole final : public tumbrix::Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The friend's game's words for the console: only the last line is kept, which says why the
// room ended once it has.
class LastLineConsole final : public tumbrix::Console {
 public:
  void Write(std::string_view text) override {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const std::size_t start = text.rfind('\n');
    line_ = text.substr(start == std::string_view::npos ? 0 : start + 1);
  }
  const std::string& line() const { return line_; }

 private:
  std::string line_;
};

tumbrix::platform::FriendRoomNews NewsOf(const tumbrix::FriendGame& friend_game,
                                         tumbrix::FriendGame::Role role,
                                         const LastLineConsole& invitations,
                                         const LastLineConsole& notices) {
  using Friend = tumbrix::platform::FriendRoomNews::Friend;
  const bool creator = role == tumbrix::FriendGame::Role::kCreate;
  tumbrix::platform::FriendRoomNews news;
  news.own_seat = creator ? 1 : 2;
  news.invite_link = invitations.line();
  if (const auto& state = friend_game.latest()) {
    news.friend_joined = state->record.joined;
    news.game = state->record.game;
    news.moves = state->record.moves.size();
    news.turn = state->over ? 0 : (state->turn == tumbrix::online::Seat::First ? 1 : 2);
    switch (state->presence[creator ? 1 : 0]) {
      case tumbrix::online::Presence::Open:
        news.friend_presence = Friend::kNotYet;
        break;
      case tumbrix::online::Presence::Here:
        news.friend_presence = Friend::kHere;
        break;
      case tumbrix::online::Presence::Away:
        news.friend_presence = Friend::kAway;
        break;
      case tumbrix::online::Presence::Gone:
        news.friend_presence = Friend::kGone;
        break;
    }
  }
  news.shown_game = friend_game.shown_game();
  news.shown_moves = friend_game.shown_ply();
  news.ended = friend_game.ended();
  // "tumbrix: why", as the desktop prints it.
  constexpr std::string_view kPrefix = "tumbrix: ";
  if (news.ended) news.ended_why = notices.line();
  if (news.ended_why.starts_with(kPrefix)) news.ended_why.erase(0, kPrefix.size());
  return news;
}

void TakePageRequests(tumbrix::Program& program) {
  while (const std::optional<std::string> word = tumbrix::platform::TakeWebPageRequest()) {
    if (const std::optional<tumbrix::ComputerLevel> level = tumbrix::ParseComputerLevel(*word))
      program.PlayComputer(*level);
  }
}

// Plays until the player quits; with a friend's game asked for, in the room of the server
// that served the page, the page told of each change in it.
int Play(tumbrix::Program& program, tumbrix::platform::Platform& platform,
         const tumbrix::CommandLine& command_line) {
  if (const std::optional<int> status = program.StartUp()) return *status;
  const bool joining = !command_line.join_link.empty();
  if (!joining && command_line.play_friend_page.empty()) {
    while (program.RunPass()) TakePageRequests(program);
    return 0;
  }
  std::string problem;
  const std::optional<tumbrix::PageAddress> address = tumbrix::ParsePageAddress(
      joining ? command_line.join_link : command_line.play_friend_page, problem);
  const auto role = joining ? tumbrix::FriendGame::Role::kJoin : tumbrix::FriendGame::Role::kCreate;
  const std::unique_ptr<tumbrix::platform::Connection> connection =
      tumbrix::platform::OpenWebSocket(address->Endpoint(address->room));
  LastLineConsole invitations;
  LastLineConsole notices;
  tumbrix::FriendGame friend_game(*connection, role, *address, platform, invitations, notices);
  program.PlayFriend(friend_game);
  // A page closed, or another game started on it, leaves the room: the friend is told.
  tumbrix::platform::OnPageLeaving([&friend_game] { friend_game.Leave(); });
  std::optional<tumbrix::platform::FriendRoomNews> told;
  bool playing = true;
  while (playing) {
    playing = program.RunPass();
    // The computer plays no part in a friend's game (the page starts a game of its own for a
    // level chosen in its bar); once the room has ended, the game is this device's again.
    if (friend_game.ended()) {
      TakePageRequests(program);
    } else {
      while (tumbrix::platform::TakeWebPageRequest()) {
      }
    }
    const tumbrix::platform::FriendRoomNews news = NewsOf(friend_game, role, invitations, notices);
    if (news != told) tumbrix::platform::TellPageOfFriendRoom(news);
    told = news;
  }
  tumbrix::platform::OnPageLeaving({});
  return 0;
}

// What the desktop would print instead of playing; the page has no --help to point to.
std::string AnswerWithoutPlaying(const tumbrix::CommandLine& command_line) {
  using Request = tumbrix::CommandLine::Request;
  switch (command_line.request) {
    case Request::kShowUsage:
      return tumbrix::UsageText();
    case Request::kShowVersion:
      return tumbrix::VersionText(TUMBRIX_VERSION);
    case Request::kRefuse:
    case Request::kPlay:
      break;
  }
  return "tumbrix: " + command_line.problem + "\n";
}

// A level the bar chose, by the name the command line takes: the player asks to play the
// computer at it. Any other word is none of the game's.
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const tumbrix::CommandLine command_line = tumbrix::ParseCommandLine(arguments);
  if (command_line.request != tumbrix::CommandLine::Request::kPlay) {
    const int status = command_line.request == tumbrix::CommandLine::Request::kRefuse
                           ? tumbrix::kCommandLineRefusedStatus
                           : 0;
    tumbrix::platform::ReportWebGameEnded(status, AnswerWithoutPlaying(command_line));
    return status;
  }
  PageConsole console;
  int status = 0;
  {
    const auto platform = tumbrix::platform::CreateWebPlatform();
    // In a friend's game a named level must not tick the computer's box: both screens must agree.
    const bool plays_friend =
        !command_line.play_friend_page.empty() || !command_line.join_link.empty();
    tumbrix::Program program(*platform, console, console,
                             plays_friend ? std::nullopt : command_line.computer_level);
    status = Play(program, *platform, command_line);
  }
  tumbrix::platform::ReportWebGameEnded(status, console.text());
  return status;
}
