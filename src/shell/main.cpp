// The game on the desktop. Its command line chooses the computer's level; the picture file is
// looked up in the current directory.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_arguments.h"
#include "platform/desktop/desktop.h"
#include "platform/fatal_message.h"
#include "platform/platform.h"
#include "shell/command_line.h"
#include "shell/program.h"
#include "shell/stream_console.h"
#ifdef TUMBRIX_ONLINE
#include "platform/connection.h"
#include "shell/online/friend_game.h"
#include "shell/online/friend_link.h"
#endif

namespace {

// Printed at once, and kept: where the console is not seen, the fatal start-up lines also come
// in a message box, those of the console and those of the errors alike, in the order written.
class KeptConsole final : public tumbrix::Console {
 public:
  KeptConsole(std::ostream& stream, std::string& kept) : printed_(stream), kept_(kept) {}
  void Write(std::string_view text) override {
    printed_.Write(text);
    kept_ += text;
  }

 private:
  tumbrix::StreamConsole printed_;
  std::string& kept_;
};

// The usage, the version or a refusal: answered before any window or device is opened. An
// answer that cannot be written (a full disk, a closed output) fails, as in GNU tools.
int AnswerWithoutPlaying(const tumbrix::CommandLine& command_line) {
  using Request = tumbrix::CommandLine::Request;
  if (command_line.request == Request::kRefuse) {
    const std::string text = tumbrix::RefusalText(command_line.problem);
    std::cerr << text << std::flush;
    tumbrix::platform::ShowFatalMessage(text);
    return tumbrix::kCommandLineRefusedStatus;
  }
  const std::string text = command_line.request == Request::kShowUsage
                               ? tumbrix::UsageText()
                               : tumbrix::VersionText(TUMBRIX_VERSION);
  errno = 0;
  std::cout << text << std::flush;
  const int write_error = errno;
  tumbrix::platform::ShowInformationMessage(text);
  if (!std::cout && tumbrix::platform::StandardOutputGiven()) {
    std::cerr << "tumbrix: write error"
              << (write_error != 0 ? std::string(": ") + std::strerror(write_error) : "") << '\n'
              << std::flush;
    return 1;
  }
  return 0;
}

#ifdef TUMBRIX_ONLINE
// The invite link on standard output, and where the console may not be seen also in a box from
// which it can be copied. The box stands beside the game, which keeps the room and its window
// alive while the friend is awaited; it stays until the player closes it, or the game ends.
class InvitationConsole final : public tumbrix::Console {
 public:
  void Write(std::string_view text) override {
    printed_.Write(text);
    std::string_view link = text;
    while (!link.empty() && link.back() == '\n') link.remove_suffix(1);
    box_.reset();
    box_ = tumbrix::platform::ShowCopyableLine(
        "Send your friend this link. The game waits here for them to open it.", link);
  }

 private:
  tumbrix::StreamConsole printed_{std::cout};
  std::unique_ptr<tumbrix::platform::CopyableLineBox> box_;
};
#endif

bool PlaysFriend(const tumbrix::CommandLine& command_line) {
  return !command_line.play_friend_page.empty() || !command_line.join_link.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words = tumbrix::platform::CommandArguments(argc, argv);
  const std::vector<std::string_view> arguments(words.begin(), words.end());
  const tumbrix::CommandLine command_line = tumbrix::ParseCommandLine(arguments);
  if (command_line.request != tumbrix::CommandLine::Request::kPlay)
    return AnswerWithoutPlaying(command_line);
#ifndef TUMBRIX_ONLINE
  if (PlaysFriend(command_line)) {
    tumbrix::CommandLine refused;
    refused.request = tumbrix::CommandLine::Request::kRefuse;
    refused.problem = "this build of the game does not play online";
    return AnswerWithoutPlaying(refused);
  }
#endif
  try {
    const auto platform = tumbrix::platform::CreateDesktopPlatform();
    std::string kept;
    KeptConsole console(std::cout, kept);
    KeptConsole errors(std::cerr, kept);
    // In a friend's game the computer plays no part: a named level must not tick its box, or
    // the two screens would differ.
    tumbrix::Program program(
        *platform, console, errors,
        PlaysFriend(command_line) ? std::nullopt : command_line.computer_level);
    if (const std::optional<int> status = program.StartUp()) {
      if (!kept.empty()) tumbrix::platform::ShowFatalMessage(kept);
      return *status;
    }
#ifdef TUMBRIX_ONLINE
    // The invite link on standard output (and in its box), what happens in the room on
    // standard error.
    InvitationConsole invitations;
    tumbrix::StreamConsole notices(std::cerr);
    std::unique_ptr<tumbrix::platform::Connection> connection;
    std::unique_ptr<tumbrix::FriendGame> friend_game;
    if (PlaysFriend(command_line)) {
      const bool joining = !command_line.join_link.empty();
      std::string problem;
      const std::optional<tumbrix::PageAddress> page = tumbrix::ParsePageAddress(
          joining ? command_line.join_link : command_line.play_friend_page, problem);
      connection = tumbrix::platform::OpenWebSocket(page->Endpoint(page->room));
      friend_game = std::make_unique<tumbrix::FriendGame>(
          *connection,
          joining ? tumbrix::FriendGame::Role::kJoin : tumbrix::FriendGame::Role::kCreate, *page,
          *platform, invitations, notices);
      program.PlayFriend(*friend_game);
    }
#endif
    while (program.RunPass()) {
    }
    return 0;
  } catch (const tumbrix::platform::PlatformFailure& failure) {
    // A display the game cannot use ends it like a missing picture: one line, status 1.
    const std::string line = std::string("tumbrix: ") + failure.what();
    std::cerr << line << std::endl;
    tumbrix::platform::ShowFatalMessage(line);
    return 1;
  }
}
