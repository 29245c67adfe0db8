// Starts the game on the headless backend and saves its first screen as a palette PNG: the page
// shows it while its module loads, and the game's own first frame then draws the same pixels
// over it. Run it in a folder that holds TUMBRIX!.DAT.
//
//   make_first_screen <png>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "shell/program.h"
#include "shell/stream_console.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_first_screen <png>\n";
    return 2;
  }
  tumbrix::platform::HeadlessOptions options;
  options.escape_when_script_ends = false;
  tumbrix::platform::HeadlessPlatform platform(options);
  std::ostringstream console;
  tumbrix::StreamConsole console_sink(console);
  tumbrix::StreamConsole errors_sink(std::cerr);
  tumbrix::Program program(platform, console_sink, errors_sink);
  if (program.StartUp()) {
    std::cerr << "make_first_screen: the game did not start: " << console.str();
    return 1;
  }
  // The screen as the game leaves it at its first wait for input, when the page first shows it.
  program.RunPass();
  std::string error;
  if (!platform.SaveScreenPng(argv[1], error)) {
    std::cerr << "make_first_screen: " << error << '\n';
    return 1;
  }
  return 0;
}
