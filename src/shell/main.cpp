// The game: no arguments, no configuration; the picture file is looked up in the current
// directory.
#include <iostream>

#include "platform/platform.h"
#include "shell/program.h"
#include "shell/stream_console.h"

int main() {
  try {
    const auto platform = tumbrix::platform::CreateDesktopPlatform();
    tumbrix::StreamConsole console(std::cout);
    tumbrix::StreamConsole errors(std::cerr);
    tumbrix::Program program(*platform, console, errors);
    return program.Run();
  } catch (const tumbrix::platform::PlatformFailure& failure) {
    // A display the game cannot use ends it like a missing picture: one line, status 1.
    std::cerr << "tumbrix: " << failure.what() << std::endl;
    return 1;
  }
}
