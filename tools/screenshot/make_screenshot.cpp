// Plays the opening of a game on the headless backend and saves the screen as a PNG: the
// picture in the README. Run it in a folder that holds TUMBRIX!.DAT.
//
//   make_screenshot <png>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "shell/program.h"
#include "shell/stream_console.h"

namespace {

struct ScriptedPress {
  double at_seconds;
  int button;
  int x;
  int y;
};

// The computer opponent on, a deal, Player #1 sows pit 9, the computer answers, a capture
// chance is taken, and a count is read out.
constexpr ScriptedPress kScript[] = {
    {0.5, tumbrix::platform::kLeftButton, 187, 387},    // computer opponent
    {1.5, tumbrix::platform::kLeftButton, 90, 350},     // New
    {8.0, tumbrix::platform::kLeftButton, 215, 240},    // pit 9
    {20.0, tumbrix::platform::kLeftButton, 145, 240},   // pit 8
    {30.0, tumbrix::platform::kRightButton, 490, 350},  // read-out switch
    {30.2, tumbrix::platform::kRightButton, 285, 120},  // count of pit 3
};
constexpr double kShotAtSeconds = 30.5;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_screenshot <png>\n";
    return 2;
  }
  tumbrix::platform::HeadlessOptions options;
  options.escape_when_script_ends = false;
  const auto headless = tumbrix::platform::CreateHeadlessPlatform(options);
  tumbrix::platform::HeadlessPlatform& platform = *headless;
  for (const ScriptedPress& press : kScript) {
    platform.ScheduleButtonPress(press.at_seconds, press.button, press.x, press.y);
  }
  std::ostringstream console;
  tumbrix::StreamConsole console_sink(console);
  tumbrix::StreamConsole errors_sink(std::cerr);
  tumbrix::Program program(platform, console_sink, errors_sink);
  if (program.StartUp()) {
    std::cerr << "make_screenshot: the game did not start: " << console.str();
    return 1;
  }
  while (platform.elapsed_seconds() < kShotAtSeconds && program.RunPass()) {
  }
  std::string error;
  if (!platform.SaveScreenPng(argv[1], error)) {
    std::cerr << "make_screenshot: " << error << '\n';
    return 1;
  }
  return 0;
}
