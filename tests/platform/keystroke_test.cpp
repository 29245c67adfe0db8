// The keyboard's rules every backend shares once its table has named the key: what each key
// and modifier gives ReadKey, and where a press in a window lands on the screen.
#include "platform/keystroke.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/view_placement.h"
#include "support/case_name.h"

namespace tumbrix::platform {
namespace {

using Kind = Keystroke::Kind;
using Outcome = KeystrokeOutcome;

struct KeystrokeCase {
  std::string name;
  Keystroke stroke;
  Outcome outcome;
  // What ReadKey returns next; "" when nothing waits.
  std::string read;
};
void PrintTo(const KeystrokeCase& c, std::ostream* out) { *out << c.name; }

Keystroke Of(Kind kind, char letter = 0) { return {.kind = kind, .letter = letter}; }
Keystroke WithAlt(Keystroke stroke) {
  stroke.alt = true;
  return stroke;
}
Keystroke WithCtrl(Keystroke stroke) {
  stroke.ctrl = true;
  return stroke;
}
Keystroke Extended(Key key) { return {.kind = Kind::kExtended, .extended = key}; }

const std::string kEsc(1, kEscapeKey);
std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

const KeystrokeCase kKeystrokeCases[] = {
    {"Enter", Of(Kind::kEnter), Outcome::kQueued, "\r"},
    {"CtrlEnterIsStillEnter", WithCtrl(Of(Kind::kEnter)), Outcome::kQueued, "\r"},
    {"AltEnterIsThePlatformsOwn", WithAlt(Of(Kind::kEnter)), Outcome::kFullScreen, ""},
    {"AltCtrlEnterIsThePlatformsOwn", WithCtrl(WithAlt(Of(Kind::kEnter))), Outcome::kFullScreen,
     ""},
    {"Backspace", Of(Kind::kBackspace), Outcome::kQueued, "\b"},
    {"AltBackspaceIsBackspace", WithAlt(Of(Kind::kBackspace)), Outcome::kQueued, "\b"},
    {"Tab", Of(Kind::kTab), Outcome::kQueued, "\t"},
    {"Escape", Of(Kind::kEscape), Outcome::kQueued, kEsc},
    {"AltEscapeIsEscape", WithAlt(Of(Kind::kEscape)), Outcome::kQueued, kEsc},
    {"CtrlA", WithCtrl(Of(Kind::kCharacter, 'a')), Outcome::kQueued, "\x01"},
    {"CtrlM", WithCtrl(Of(Kind::kCharacter, 'm')), Outcome::kQueued, "\r"},
    {"CtrlZ", WithCtrl(Of(Kind::kCharacter, 'z')), Outcome::kQueued, "\x1a"},
    {"LetterComesAsText", Of(Kind::kCharacter, 'q'), Outcome::kText, ""},
    {"AltLetterComesAsText", WithAlt(Of(Kind::kCharacter, 'q')), Outcome::kText, ""},
    {"CtrlDigitComesAsText", WithCtrl(Of(Kind::kCharacter)), Outcome::kText, ""},
    {"F1", Extended(Key::F1), Outcome::kQueued, Scan(0x3B)},
    {"F11", Extended(Key::F11), Outcome::kQueued, Scan(0x85)},
    {"CtrlF12", WithCtrl(Extended(Key::F12)), Outcome::kQueued, Scan(0x86)},
    {"AltHome", WithAlt(Extended(Key::Home)), Outcome::kQueued, Scan(0x47)},
    {"Delete", Extended(Key::Delete), Outcome::kQueued, Scan(0x53)},
};

class KeystrokeTest : public ::testing::TestWithParam<KeystrokeCase> {};

TEST_P(KeystrokeTest, GivesReadKeyWhatTheRulesSay) {
  const KeystrokeCase& c = GetParam();
  KeyQueue keys;
  EXPECT_EQ(TakeKeystroke(c.stroke, keys), c.outcome);
  EXPECT_EQ(keys.Take(), c.read);
  EXPECT_EQ(keys.Take(), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, KeystrokeTest, ::testing::ValuesIn(kKeystrokeCases),
                         testing::CaseName());

TEST(KeystrokeQueueTest, AHeldKeyAddsNothingWhileTheProgramIsBusyAndAFullQueueDropsKeys) {
  KeyQueue keys;
  EXPECT_EQ(TakeKeystroke(Of(Kind::kEnter), keys), Outcome::kQueued);
  Keystroke held = Of(Kind::kEnter);
  held.repeat = true;
  EXPECT_EQ(TakeKeystroke(held, keys), Outcome::kDropped);
  EXPECT_EQ(keys.Take(), "\r");
  EXPECT_EQ(keys.Take(), "");
  EXPECT_EQ(TakeKeystroke(held, keys), Outcome::kQueued);  // the program waits for keys
  for (std::size_t i = 1; i < kKeyBufferSize; ++i)
    EXPECT_EQ(TakeKeystroke(Of(Kind::kTab), keys), Outcome::kQueued);
  EXPECT_EQ(TakeKeystroke(Extended(Key::Up), keys), Outcome::kDropped);
  // Esc goes before the full queue's keys all the same.
  EXPECT_EQ(TakeKeystroke(Of(Kind::kEscape), keys), Outcome::kQueued);
  EXPECT_EQ(keys.Take(), kEsc);
  EXPECT_EQ(keys.Take(), "\r");
}

struct PlacementCase {
  std::string name;
  ViewPlacement view;
  int window_x, window_y;
  int screen_x, screen_y;
};
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

const PlacementCase kPlacementCases[] = {
    {"Unscaled", {0, 0, 1}, 639, 479, 639, 479},
    {"ScaledTwice", {0, 0, 2}, 101, 100, 50, 50},
    {"ScaledTwiceLastPixel", {0, 0, 2}, 1279, 959, 639, 479},
    {"CentredInALargerWindow", {80, 60, 2}, 80, 61, 0, 0},
    {"CentredRightEdge", {80, 60, 2}, 1359, 1019, 639, 479},
    {"BorderLeftOfThePicture", {80, 60, 2}, 70, 50, -5, -5},
    {"BorderPastTheRight", {80, 60, 2}, 1362, 1030, 641, 485},
    {"ScaledThreeTimes", {10, 20, 3}, 10 + 3 * 17 + 2, 20 + 3 * 5, 17, 5},
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, AWindowPixelFallsOnItsScreenPixel) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(c.view.ScreenX(c.window_x), c.screen_x);
  EXPECT_EQ(c.view.ScreenY(c.window_y), c.screen_y);
}

INSTANTIATE_TEST_SUITE_P(Placements, PlacementTest, ::testing::ValuesIn(kPlacementCases),
                         testing::CaseName());

}  // namespace
}  // namespace tumbrix::platform
