// Starts the game on the headless backend and saves its first screen as a palette PNG: the page
// shows it while its module loads, and the game's own first frame then draws the same pixels
// over it. The page also gives it to the game as the default picture, so the first screen must
// be the picture file, every pixel, with the picture's rows below the screen blank: checked
// here, and the build stops when it is not. Run it in a folder that holds TUMBRIX!.DAT.
//
//   make_first_screen <png>
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "shell/background_picture.h"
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
  tumbrix::platform::Screen picture;
  picture.OpenGraphicsScreen();
  if (const auto error = tumbrix::LoadBackgroundPicture(picture, tumbrix::kPictureFileName)) {
    std::cerr << "make_first_screen: " << *error << '\n';
    return 1;
  }
  const auto shown = platform.screen().pixels();
  const auto drawn = picture.pixels();
  const std::size_t visible =
      std::size_t{tumbrix::platform::kScreenWidth} * tumbrix::platform::kScreenHeight;
  if (!std::equal(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(visible),
                  drawn.begin()) ||
      std::any_of(drawn.begin() + static_cast<std::ptrdiff_t>(visible), drawn.end(),
                  [](std::uint8_t colour) { return colour != 0; })) {
    std::cerr << "make_first_screen: the game's first screen is not " << tumbrix::kPictureFileName
              << " (or the picture holds rows below the screen): the page cannot carry one"
                 " image for both\n";
    return 1;
  }
  std::string error;
  if (!platform.SaveScreenPng(argv[1], error)) {
    std::cerr << "make_first_screen: " << error << '\n';
    return 1;
  }
  return 0;
}
