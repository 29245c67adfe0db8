// The game: no arguments, no configuration; the picture file is looked up in the current
// directory.
#include <iostream>
#include <string>
#include <string_view>

#include "platform/platform.h"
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

}  // namespace

int main() {
  try {
    const auto platform = tumbrix::platform::CreateDesktopPlatform();
    std::string kept;
    KeptConsole console(std::cout, kept);
    KeptConsole errors(std::cerr, kept);
    tumbrix::Program program(*platform, console, errors);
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
