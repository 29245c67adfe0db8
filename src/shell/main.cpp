// The game: no arguments, no configuration; the picture file is looked up in the current
// directory.
#include <iostream>

#include "platform/platform.h"
#include "shell/program.h"

int main() {
  const auto platform = tumbrix::platform::CreateDesktopPlatform();
  tumbrix::Program program(*platform, std::cout, std::cerr);
  return program.Run();
}
