// The game: no arguments, no configuration; the picture file is looked up in the current
// directory.
#include <iostream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "shell/program.h"

int main() {
  try {
    const auto platform = tumbrix::platform::CreateDesktopPlatform();
    // Kept as well as printed: where the console is not seen, the fatal start-up lines also
    // come in a message box.
    std::ostringstream console;
    tumbrix::Program program(*platform, console, std::cerr);
    const int status = program.Run();
    std::cout << console.str() << std::flush;
    if (!console.str().empty()) tumbrix::platform::ShowFatalMessage(console.str());
    return status;
  } catch (const tumbrix::platform::PlatformFailure& failure) {
    // A display the game cannot use ends it like a missing picture: one line, status 1.
    const std::string line = std::string("tumbrix: ") + failure.what();
    std::cerr << line << std::endl;
    tumbrix::platform::ShowFatalMessage(line);
    return 1;
  }
}
