// The game: no arguments, no configuration; the picture file is looked up in the current
// directory.
#include <iostream>
#include <string>
#include <string_view>

#include "platform/desktop/desktop.h"
#include "platform/fatal_message.h"
#include "platform/platform.h"
#include "shell/program.h"
#include "shell/stream_console.h"

namespace {

// Printed at once, and kept: where the console is not seen, the fatal start-up lines also come
// in a message box.
class KeptConsole final : public tumbrix::Console {
 public:
  explicit KeptConsole(std::ostream& stream) : printed_(stream) {}
  void Write(std::string_view text) override {
    printed_.Write(text);
    kept_ += text;
  }
  const std::string& kept() const { return kept_; }

 private:
  tumbrix::StreamConsole printed_;
  std::string kept_;
};

}  // namespace

int main() {
  try {
    const auto platform = tumbrix::platform::CreateDesktopPlatform();
    KeptConsole console(std::cout);
    tumbrix::StreamConsole errors(std::cerr);
    tumbrix::Program program(*platform, console, errors);
    const int status = program.Run();
    if (!console.kept().empty()) tumbrix::platform::ShowFatalMessage(console.kept());
    return status;
  } catch (const tumbrix::platform::PlatformFailure& failure) {
    // A display the game cannot use ends it like a missing picture: one line, status 1.
    const std::string line = std::string("tumbrix: ") + failure.what();
    std::cerr << line << std::endl;
    tumbrix::platform::ShowFatalMessage(line);
    return 1;
  }
}
