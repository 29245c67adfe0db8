// The game in a browser page: the same program as on the desktop, on the web backend. What the
// desktop prints (a fatal start-up message) goes to the page as text. The page starts the module
// with the desktop's option, --computer=LEVEL, when the address or the player's earlier choice
// names a level, and hands the running game the level its bar chooses.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/web_platform.h"
#include "shell/command_line.h"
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
void TakePageRequests(tumbrix::Program& program) {
  while (const std::optional<std::string> word = tumbrix::platform::TakeWebPageRequest()) {
    if (const std::optional<tumbrix::ComputerLevel> level = tumbrix::ParseComputerLevel(*word))
      program.PlayComputer(*level);
  }
}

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
    tumbrix::Program program(*platform, console, console, command_line.computer_level);
    if (const std::optional<int> ended = program.StartUp()) {
      status = *ended;
    } else {
      while (program.RunPass()) TakePageRequests(program);
    }
  }
  tumbrix::platform::ReportWebGameEnded(status, console.text());
  return status;
}
