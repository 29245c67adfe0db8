// The desktop backend in a real window on a virtual X display: what is drawn shows with the
// palette's colours, and clicks and keys arrive in 640 x 480 pixels. Run on a virtual display of
// its own; TUMBRIX_EXPECT_SCALE says which whole scale the display size leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support/x11_snapshot.h"

namespace tumbrix::platform {
namespace {

using tumbrix::testing::Snapshot;
using tumbrix::testing::TakeSnapshot;

void RunCommand(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Lets the window take every event already sent to it without reading a key, then reads
// the keys waiting, in order.
std::vector<std::string> ReadKeysAfterTheyArrive(Platform& platform) {
  for (int tick = 0; tick < 6; ++tick) platform.Pause(1 / kTicksPerSecond);
  std::vector<std::string> keys;
  for (std::string key = platform.ReadKey(); !key.empty(); key = platform.ReadKey())
    keys.push_back(key);
  return keys;
}

TEST(DesktopTest, DrawingShowsScaledAndInputArrivesInScreenPixels) {
  const char* expected_scale_text = std::getenv("TUMBRIX_EXPECT_SCALE");
  if (expected_scale_text == nullptr) GTEST_SKIP() << "run through ctest, which starts Xvfb";
  const int expected_scale = std::atoi(expected_scale_text);

  std::unique_ptr<Platform> platform = CreateDesktopPlatform();
  ASSERT_TRUE(platform->ResetPointer()) << "no display";
  Screen& screen = platform->screen();
  screen.OpenGraphicsScreen();
  screen.FillBox(0, 0, 639, 479, 1);
  screen.DrawBox(0, 0, 639, 479, 14);
  for (int colour = 0; colour < 16; ++colour)  // a 40-pixel band of each colour
    screen.FillBox(40 * colour, 200, 40 * colour + 39, 279, colour);
  for (int i = 0; i < 10; ++i) platform->WaitForInput(0.02);

  Snapshot snapshot = TakeSnapshot();
  ASSERT_GT(snapshot.width, 0);
  // The window is where the yellow frame is: its corners give place and scale.
  int left = snapshot.width, top = snapshot.height, right = -1, bottom = -1;
  for (int y = 0; y < snapshot.height; ++y)
    for (int x = 0; x < snapshot.width; ++x)
      if (snapshot.At(x, y) == kPalette[14]) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "nothing drawn shows on the display";
  const int scale = (right - left + 1) / kScreenWidth;
  EXPECT_EQ(scale, expected_scale);
  ASSERT_EQ(right - left + 1, kScreenWidth * scale);
  ASSERT_EQ(bottom - top + 1, kScreenHeight * scale);
  auto shown = [&](int x, int y) { return snapshot.At(left + x * scale, top + y * scale); };
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(shown(40 * colour, 200), kPalette[static_cast<std::size_t>(colour)]) << colour;
    EXPECT_EQ(shown(40 * colour + 39, 279), kPalette[static_cast<std::size_t>(colour)]) << colour;
    EXPECT_EQ(snapshot.At(left + (40 * colour + 40) * scale - 1, top + 280 * scale - 1),
              kPalette[static_cast<std::size_t>(colour)])
        << "the last display pixel of colour " << colour;
  }
  EXPECT_EQ(shown(1, 1), kPalette[1]);
  EXPECT_EQ(shown(320, 199), kPalette[1]);

  // Clicks: in the middle of a screen pixel's block of display pixels.
  auto click = [&](int x, int y, int x_button) {
    RunCommand("xdotool mousemove --sync " + std::to_string(left + x * scale + scale / 2) + " " +
               std::to_string(top + y * scale + scale / 2) + " click " + std::to_string(x_button));
  };
  platform->ReadButtonPress(kLeftButton);
  platform->ReadButtonPress(kRightButton);
  click(123, 321, 1);
  click(0, 0, 3);
  click(639, 479, 1);
  ButtonPress left_press, right_press;
  for (int i = 0; i < 100 && left_press.count < 2; ++i) {
    platform->WaitForInput(0.02);
    ButtonPress read = platform->ReadButtonPress(kLeftButton);
    if (read.count > 0) left_press = {left_press.count + read.count, read.x, read.y};
    read = platform->ReadButtonPress(kRightButton);
    if (read.count > 0) right_press = {right_press.count + read.count, read.x, read.y};
  }
  EXPECT_EQ(left_press.count, 2);
  EXPECT_EQ(left_press.x, 639);
  EXPECT_EQ(left_press.y, 479);
  EXPECT_EQ(right_press.count, 1);
  EXPECT_EQ(right_press.x, 0);
  EXPECT_EQ(right_press.y, 0);
  click(123, 321, 1);
  for (int i = 0; i < 100 && left_press.count < 3; ++i) {
    platform->WaitForInput(0.02);
    ButtonPress read = platform->ReadButtonPress(kLeftButton);
    if (read.count > 0) left_press = {left_press.count + read.count, read.x, read.y};
  }
  EXPECT_EQ(left_press.count, 3);
  EXPECT_EQ(left_press.x, 123);
  EXPECT_EQ(left_press.y, 321);

  // Keys go to the window under the pointer: a character, an extended key, Esc. Esc is read
  // before the keys that wait.
  RunCommand("xdotool key space F1 Escape");
  std::vector<std::string> keys = ReadKeysAfterTheyArrive(*platform);
  EXPECT_EQ(keys, (std::vector<std::string>{"\x1b", " ", std::string("\0;", 2)}));
  EXPECT_EQ(platform->ReadKey(), "");

  // Tones play through the audio device (or drain on the clock) and the queue empties.
  platform->PlayTone(440, 0.4);
  platform->PlayTune("T150L64MSO0F>CG>DA>EB.");
  platform->FinishSound();
}

// Where the yellow frame drawn round the screen shows on the display.
struct FrameOnDisplay {
  int left = 0;
  int top = 0;
  int scale = 0;
};

FrameOnDisplay FindYellowFrame(const Snapshot& snapshot) {
  int left = snapshot.width, top = snapshot.height, right = -1;
  for (int y = 0; y < snapshot.height; ++y)
    for (int x = 0; x < snapshot.width; ++x)
      if (snapshot.At(x, y) == kPalette[14]) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
      }
  if (right < 0) return {};
  return {left, top, (right - left + 1) / kScreenWidth};
}

// A window larger than the picture (a window manager fills the display with it; Alt+Enter
// makes it full screen): the picture at its whole scale in the middle, black bars round it, the
// pointer still read in screen pixels, and Alt+Enter kept from the game.
TEST(DesktopTest, ALargerWindowCentresThePictureAndKeepsThePointerInScreenPixels) {
  const char* expected_scale_text = std::getenv("TUMBRIX_EXPECT_SCALE");
  if (expected_scale_text == nullptr || std::getenv("TUMBRIX_EXPECT_FILLED_DISPLAY") == nullptr)
    GTEST_SKIP() << "run through ctest, which starts Xvfb with a window manager";
  const int expected_scale = std::atoi(expected_scale_text);
  std::unique_ptr<Platform> platform = CreateDesktopPlatform();
  ASSERT_TRUE(platform->ResetPointer()) << "no display";
  Screen& screen = platform->screen();
  screen.OpenGraphicsScreen();
  screen.FillBox(0, 0, 639, 479, 1);
  screen.DrawBox(0, 0, 639, 479, 14);
  // Clicks at `x`, `y` in screen pixels; a new place each time, as xdotool waits for a move.
  const auto check_centred = [&](const char* when, int x, int y) {
    SCOPED_TRACE(when);
    Snapshot snapshot;
    FrameOnDisplay frame;
    const auto centred = [&] {
      return frame.scale > 0 && frame.left == (snapshot.width - kScreenWidth * frame.scale) / 2 &&
             frame.top == (snapshot.height - kScreenHeight * frame.scale) / 2;
    };
    for (int i = 0; i < 100 && !centred(); ++i) {
      platform->WaitForInput(0.02);
      snapshot = TakeSnapshot();
      frame = FindYellowFrame(snapshot);
    }
    ASSERT_TRUE(centred()) << "frame at " << frame.left << "," << frame.top;
    EXPECT_EQ(frame.scale, expected_scale);
    EXPECT_EQ(snapshot.At(0, 0), kPalette[0]) << "a black bar";
    EXPECT_EQ(snapshot.At(snapshot.width - 1, snapshot.height - 1), kPalette[0]) << "a black bar";
    EXPECT_EQ(snapshot.At(frame.left + frame.scale, frame.top + frame.scale), kPalette[1]);

    platform->ReadButtonPress(kLeftButton);
    RunCommand("xdotool mousemove --sync " +
               std::to_string(frame.left + x * frame.scale + frame.scale / 2) + " " +
               std::to_string(frame.top + y * frame.scale + frame.scale / 2) + " click 1");
    ButtonPress press;
    for (int i = 0; i < 100 && press.count == 0; ++i) {
      platform->WaitForInput(0.02);
      press = platform->ReadButtonPress(kLeftButton);
    }
    EXPECT_EQ(press.count, 1);
    EXPECT_EQ(press.x, x);
    EXPECT_EQ(press.y, y);
  };
  check_centred("filled by the window manager", 201, 99);
  RunCommand("xdotool search --sync --name '^Tumbrix$' windowfocus --sync key alt+Return");
  check_centred("full screen", 639, 0);
  EXPECT_EQ(platform->ReadKey(), "") << "Alt+Enter is the platform's own";
}

// The player's Esc is never lost behind keys the program has not read yet, however many, and
// a held key's repeats do not pile up while the program is busy.
TEST(DesktopTest, EscapeGoesFirstAndHeldKeysDoNotPileUp) {
  if (std::getenv("TUMBRIX_EXPECT_SCALE") == nullptr) GTEST_SKIP() << "run through ctest";
  std::unique_ptr<Platform> platform = CreateDesktopPlatform();
  ASSERT_TRUE(platform->ResetPointer()) << "no display";
  platform->screen().OpenGraphicsScreen();
  platform->screen().FillBox(0, 0, 639, 479, 2);
  for (int i = 0; i < 10; ++i) platform->WaitForInput(0.02);
  RunCommand("xdotool search --sync --name '^Tumbrix$' windowfocus --sync");

  std::string storm = "xdotool key --delay 1";
  for (int i = 0; i < 40; ++i) storm += " space";
  RunCommand(storm + " Escape");
  std::vector<std::string> keys = ReadKeysAfterTheyArrive(*platform);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), "\x1b");
  keys.erase(keys.begin());
  EXPECT_GE(keys.size(), 1u);
  EXPECT_LE(keys.size(), 16u) << "the keyboard buffer holds 16 keys";
  EXPECT_EQ(std::count(keys.begin(), keys.end(), " "), static_cast<long>(keys.size()));

  // Held for longer than the repeat delay while nothing is read: one space, not a dozen.
  RunCommand("xdotool keydown space sleep 1.5 keyup space");
  EXPECT_EQ(ReadKeysAfterTheyArrive(*platform), std::vector<std::string>{" "});
  // Held while the program reads: repeats arrive one at a time, as the queue empties.
  RunCommand("xdotool keydown space");
  int spaces = 0;
  for (int tick = 0; tick < 30; ++tick) {
    platform->Pause(1 / kTicksPerSecond);
    spaces += platform->ReadKey() == " ";
  }
  RunCommand("xdotool keyup space");
  EXPECT_GE(spaces, 3) << "repeats of a held key are still read";
}

// On a display the window cannot be drawn on (8 bits a pixel), the reset fails at start-up
// with SDL's reason rather than leaving the program waiting for input that never comes.
TEST(DesktopTest, ADisplayTheWindowCannotUseFailsTheReset) {
  if (std::getenv("TUMBRIX_EXPECT_UNUSABLE_DISPLAY") == nullptr)
    GTEST_SKIP() << "run through ctest";
  std::unique_ptr<Platform> platform = CreateDesktopPlatform();
  try {
    platform->ResetPointer();
    FAIL() << "the reset succeeded";
  } catch (const PlatformFailure& failure) {
    const std::string message = failure.what();
    EXPECT_NE(message.find("cannot draw in the game's window: "), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

// With no display there is no pointer driver; the clock and the speaker still keep their pace.
TEST(DesktopTest, WithoutADisplayThePointerResetReportsNoDriver) {
  if (std::getenv("TUMBRIX_EXPECT_NO_DISPLAY") == nullptr) GTEST_SKIP() << "run through ctest";
  std::unique_ptr<Platform> platform = CreateDesktopPlatform();
  EXPECT_FALSE(platform->ResetPointer());
  platform->screen().OpenGraphicsScreen();
  std::uint64_t start = platform->TickCount();
  platform->Pause(0.1);
  EXPECT_GE(platform->TickCount(), start + 2);
  for (int i = 0; i < 40; ++i) platform->PlayTone(500, 0.1);  // more than the queue holds
  platform->FinishSound();
  EXPECT_EQ(platform->ReadKey(), "");
  // No input can ever come: waiting for it is a failure, not a hang.
  EXPECT_THROW(platform->WaitForInput(0.01), PlatformFailure);
}

}  // namespace
}  // namespace tumbrix::platform
