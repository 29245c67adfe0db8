// The game on the desktop. Its command line chooses the computer's level; the picture file is
// looked up in the current directory.
#include <cerrno>
#include <cstring>
#include <iostream>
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words = tumbrix::platform::CommandArguments(argc, argv);
  const std::vector<std::string_view> arguments(words.begin(), words.end());
  const tumbrix::CommandLine command_line = tumbrix::ParseCommandLine(arguments);
  if (command_line.request != tumbrix::CommandLine::Request::kPlay)
    return AnswerWithoutPlaying(command_line);
  try {
    const auto platform = tumbrix::platform::CreateDesktopPlatform();
    std::string kept;
    KeptConsole console(std::cout, kept);
    KeptConsole errors(std::cerr, kept);
    tumbrix::Program program(*platform, console, errors, command_line.computer_level);
    const int status = program.Run();
    if (!kept.empty()) tumbrix::platform::ShowFatalMessage(kept);
    return status;
  } catch (const tumbrix::platform::PlatformFailure& failure) {
    // A display the game cannot use ends it like a missing picture: one line, status 1.
    const std::string line = std::string("tumbrix: ") + failure.what();
    std::cerr << line << std::endl;
    tumbrix::platform::ShowFatalMessage(line);
    return 1;
  }
}
