// The desktop backend in a real window on a virtual X display: what is drawn shows with the
// palette's colours, and clicks and keys arrive in 640 x 480 pixels. Run on a virtual display of
// its own; TUMBRIX_EXPECT_SCALE says which whole scale the display size leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/platform.h"
#include "support/waiting.h"
#include "support/x11_snapshot.h"
#include "support/x11_window.h"

namespace tumbrix::platform {
namespace {

// Timer ticks on the test's own clock since `start`.
double TicksSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
         tumbrix::platform::kTicksPerSecond;
}

using tumbrix::testing::Snapshot;
using tumbrix::testing::TakeSnapshot;

void RunCommand(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Keeps the window taking events, without reading a key, until `done` holds; false when it
// never does (a guard against a hang, not a limit on how soon).
bool ServeUntil(Platform& platform, const std::function<bool()>& done) {
  return tumbrix::testing::WaitFor([&] {
    platform.WaitForInput(0.02);
    return done();
  });
}

// Presses the keys, then clicks: events arrive in order, so once the click is read every key
// before it has been taken, and the keys waiting are read, in order. The pointer must be over
// the window.
std::vector<std::string> PressAndReadKeys(Platform& platform, const std::string& keys) {
  platform.ReadButtonPress(kLeftButton);
  RunCommand("xdotool " + keys + " click 1");
  EXPECT_TRUE(ServeUntil(platform, [&] { return platform.ReadButtonPress(kLeftButton).count > 0; }))
      << "the click after the keys never arrived";
  std::vector<std::string> read;
  for (std::string key = platform.ReadKey(); !key.empty(); key = platform.ReadKey())
    read.push_back(key);
  return read;
}

// Where the yellow frame drawn round the screen shows on the display: its corners, inclusive;
// `right` is -1 where no yellow shows.
struct FrameOnDisplay {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  int width() const { return right - left + 1; }
  int scale() const { return right < 0 ? 0 : width() / kScreenWidth; }
};

FrameOnDisplay FindYellowFrame(const Snapshot& snapshot) {
  FrameOnDisplay frame{snapshot.width, snapshot.height, -1, -1};
  for (int y = 0; y < snapshot.height; ++y)
    for (int x = 0; x < snapshot.width; ++x)
      if (snapshot.At(x, y) == kPalette[14]) {
        frame.left = std::min(frame.left, x);
        frame.top = std::min(frame.top, y);
        frame.right = std::max(frame.right, x);
        frame.bottom = std::max(frame.bottom, y);
      }
  return frame;
}

// The game's window, once it exists.
unsigned long GameWindow() {
  unsigned long window = 0;
  EXPECT_TRUE(tumbrix::testing::WaitFor([&] {
    window = tumbrix::testing::FindWindow("Tumbrix");
    return window != 0;
  })) << "no window";
  return window;
}

TEST(DesktopTest, DrawingShowsScaledAndInputArrivesInScreenPixels) {
  const char* expected_scale_text = std::getenv("TUMBRIX_EXPECT_SCALE");
  if (expected_scale_text == nullptr) GTEST_FAIL() << "no TUMBRIX_EXPECT_SCALE: run through ctest";
  const int expected_scale = std::atoi(expected_scale_text);
  ASSERT_TRUE(tumbrix::testing::LetFocusFollowThePointer());  // keys go to the window below

  std::unique_ptr<Platform> platform = CreateDesktopPlatform();
  ASSERT_TRUE(platform->ResetPointer()) << "no display";
  Screen& screen = platform->screen();
  screen.OpenGraphicsScreen();
  screen.FillBox(0, 0, 639, 479, 1);
  screen.DrawBox(0, 0, 639, 479, 14);
  for (int colour = 0; colour < 16; ++colour)  // a 40-pixel band of each colour
    screen.FillBox(40 * colour, 200, 40 * colour + 39, 279, colour);

  // The window is where the yellow frame is: its corners give place and scale. Waited for
  // until the last band drawn shows, where the window stays.
  const bool fills_display = std::getenv("TUMBRIX_EXPECT_FILLED_DISPLAY") != nullptr;
  Snapshot snapshot;
  FrameOnDisplay frame;
  const auto shows_everything = [&] {
    snapshot = TakeSnapshot();
    frame = FindYellowFrame(snapshot);
    const int width = frame.width();
    // A window manager that fills the display resizes the window after it first shows.
    const bool placed =
        !fills_display || (frame.left == (snapshot.width - width) / 2 &&
                           frame.top == (snapshot.height - (frame.bottom - frame.top + 1)) / 2);
    return frame.right >= 0 && width % kScreenWidth == 0 && placed &&
           snapshot.At(frame.right - width / 32, (frame.top + frame.bottom) / 2) == kPalette[15];
  };
  ASSERT_TRUE(ServeUntil(*platform, shows_everything)) << "what was drawn never showed whole";
  const int left = frame.left, top = frame.top, right = frame.right, bottom = frame.bottom;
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
  std::vector<std::string> keys = PressAndReadKeys(*platform, "key space F1 Escape");
  EXPECT_EQ(keys, (std::vector<std::string>{"\x1b", " ", std::string("\0;", 2)}));
  EXPECT_EQ(platform->ReadKey(), "");

  // Tones play through the audio device (or drain on the clock) before the tune returns: a
  // 0.4-tick tone and seven 1/64 notes at tempo 150, the last dotted, 3.8 ticks in all.
  const auto start = std::chrono::steady_clock::now();
  platform->PlayTone(440, 0.4);
  platform->PlayTune("T150L64MSO0F>CG>DA>EB.");
  platform->FinishSound();
  EXPECT_GT(TicksSince(start), 2.0);
}

// A window larger than the picture (a window manager fills the display with it; Alt+Enter
// makes it full screen): the picture at its whole scale in the middle, black bars round it, the
// pointer still read in screen pixels, and Alt+Enter kept from the game.
TEST(DesktopTest, ALargerWindowCentresThePictureAndKeepsThePointerInScreenPixels) {
  const char* expected_scale_text = std::getenv("TUMBRIX_EXPECT_SCALE");
  if (expected_scale_text == nullptr || std::getenv("TUMBRIX_EXPECT_FILLED_DISPLAY") == nullptr)
    GTEST_FAIL()
        << "needs TUMBRIX_EXPECT_SCALE and TUMBRIX_EXPECT_FILLED_DISPLAY: run through ctest";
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
      return frame.scale() > 0 &&
             frame.left == (snapshot.width - kScreenWidth * frame.scale()) / 2 &&
             frame.top == (snapshot.height - kScreenHeight * frame.scale()) / 2;
    };
    for (int i = 0; i < 100 && !centred(); ++i) {
      platform->WaitForInput(0.02);
      snapshot = TakeSnapshot();
      frame = FindYellowFrame(snapshot);
    }
    ASSERT_TRUE(centred()) << "frame at " << frame.left << "," << frame.top;
    EXPECT_EQ(frame.scale(), expected_scale);
    EXPECT_EQ(snapshot.At(0, 0), kPalette[0]) << "a black bar";
    EXPECT_EQ(snapshot.At(snapshot.width - 1, snapshot.height - 1), kPalette[0]) << "a black bar";
    EXPECT_EQ(snapshot.At(frame.left + frame.scale(), frame.top + frame.scale()), kPalette[1]);

    platform->ReadButtonPress(kLeftButton);
    RunCommand("xdotool mousemove --sync " +
               std::to_string(frame.left + x * frame.scale() + frame.scale() / 2) + " " +
               std::to_string(frame.top + y * frame.scale() + frame.scale() / 2) + " click 1");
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
  // Filled either way, the window differs only in the state the window manager keeps.
  const unsigned long window = GameWindow();
  ASSERT_FALSE(tumbrix::testing::MarkedFullScreen(window));
  RunCommand("xdotool search --sync --name '^Tumbrix$' windowfocus --sync key alt+Return");
  EXPECT_TRUE(ServeUntil(*platform, [&] { return tumbrix::testing::MarkedFullScreen(window); }))
      << "not full screen";
  check_centred("full screen", 639, 0);
  RunCommand("xdotool key alt+Return");
  EXPECT_TRUE(ServeUntil(*platform, [&] { return !tumbrix::testing::MarkedFullScreen(window); }))
      << "full screen was not left";
  check_centred("back from full screen", 0, 479);
  EXPECT_EQ(platform->ReadKey(), "") << "Alt+Enter is the platform's own";
}

// The player's Esc is never lost behind keys the program has not read yet, however many, and
// a held key's repeats do not pile up while the program is busy.
TEST(DesktopTest, EscapeGoesFirstAndHeldKeysDoNotPileUp) {
  if (std::getenv("TUMBRIX_EXPECT_SCALE") == nullptr)
    GTEST_FAIL() << "no TUMBRIX_EXPECT_SCALE: run through ctest";
  std::unique_ptr<Platform> platform = CreateDesktopPlatform();
  ASSERT_TRUE(platform->ResetPointer()) << "no display";
  platform->screen().OpenGraphicsScreen();
  platform->screen().FillBox(0, 0, 639, 479, 2);
  ASSERT_TRUE(ServeUntil(*platform, [] {
    const Snapshot snapshot = TakeSnapshot();
    return snapshot.width > 0 && std::find(snapshot.pixels.begin(), snapshot.pixels.end(),
                                           kPalette[2]) != snapshot.pixels.end();
  })) << "the window never showed";
  const unsigned long window = GameWindow();
  RunCommand("xdotool mousemove --window " + std::to_string(window) + " 10 10 windowfocus --sync " +
             std::to_string(window));

  // The buffer keeps the first 16 keys, and the Esc goes before them. Four keys in turn: one
  // key pressed again within a millisecond of its release would count as a held key's repeat.
  std::string storm = "key --delay 1";
  std::vector<std::string> expected = {"\x1b"};
  for (int i = 0; i < 40; ++i) {
    const char key = "abcd"[i % 4];
    storm += std::string(" ") + key;
    if (expected.size() <= 16) expected.emplace_back(1, key);
  }
  EXPECT_EQ(PressAndReadKeys(*platform, storm + " Escape"), expected);

  // Held for longer than the repeat delay while nothing is read: one space, not a dozen.
  EXPECT_EQ(PressAndReadKeys(*platform, "keydown space sleep 1.5 keyup space"),
            std::vector<std::string>{" "});
  // Held while the program reads: repeats arrive one at a time, as the queue empties.
  RunCommand("xdotool keydown space");
  int spaces = 0;
  EXPECT_TRUE(ServeUntil(*platform,
                         [&] {
                           for (std::string key = platform->ReadKey(); !key.empty();
                                key = platform->ReadKey()) {
                             EXPECT_EQ(key, " ");
                             ++spaces;
                           }
                           return spaces >= 3;
                         }))
      << "repeats of a held key are not read: " << spaces;
  RunCommand("xdotool keyup space");
}

// On a display the window cannot be drawn on (8 bits a pixel), the reset fails at start-up
// with SDL's reason rather than leaving the program waiting for input that never comes.
TEST(DesktopTest, ADisplayTheWindowCannotUseFailsTheReset) {
  if (std::getenv("TUMBRIX_EXPECT_UNUSABLE_DISPLAY") == nullptr)
    GTEST_FAIL() << "no TUMBRIX_EXPECT_UNUSABLE_DISPLAY: run through ctest";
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
  if (std::getenv("TUMBRIX_EXPECT_NO_DISPLAY") == nullptr)
    GTEST_FAIL() << "no TUMBRIX_EXPECT_NO_DISPLAY: run through ctest";
  std::unique_ptr<Platform> platform = CreateDesktopPlatform();
  EXPECT_FALSE(platform->ResetPointer());
  platform->screen().OpenGraphicsScreen();
  // Two tick changes: more than a whole tick.
  auto start = std::chrono::steady_clock::now();
  platform->Pause(0.1);
  EXPECT_GT(TicksSince(start), 1.0);
  // More than the queue holds, 4 ticks in all: they drain on the clock before the end.
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) platform->PlayTone(500, 0.1);
  platform->FinishSound();
  EXPECT_GT(TicksSince(start), 2.0);
  EXPECT_EQ(platform->ReadKey(), "");
  // No input can ever come: waiting for it is a failure, not a hang.
  EXPECT_THROW(platform->WaitForInput(0.01), PlatformFailure);
}

}  // namespace
}  // namespace tumbrix::platform
