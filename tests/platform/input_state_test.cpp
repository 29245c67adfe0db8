// The input rules every real-time backend shares: the key queue (Esc first, a held key's
// repeats only while the program waits for keys, sixteen keys at most, a closed window as Esc) and
// the pointer's presses and show/hide counter.
#include "platform/input_state.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace tumbrix::platform {
namespace {

std::string Repeated(const std::string& token, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += token + " ";
  return out;
}

// What ReadKey returns, written readably: "Esc", "F1" style names for "\0" and a scan code.
std::string Shown(const std::string& key) {
  if (key.empty()) return "-";
  if (key == std::string(1, kEscapeKey)) return "Esc";
  if (key.size() == 2 && key[0] == '\0') {
    std::ostringstream out;
    out << "scan" << std::hex << (static_cast<unsigned char>(key[1]) + 0);
    return out.str();
  }
  if (key == "\r") return "Enter";
  return key;
}

struct KeyCase {
  std::string name;
  // Space-separated steps: a character pushed ("x"), its held repeat ("x*"), "Esc", an
  // extended key ("F1", "Delete", "Up", with "*" for a repeat), typed text ("text=ab",
  // "text*=ab" for a repeat's text), "Enter", "Close", or "|" for a read.
  std::string steps;
  // The reads, in order, as Shown writes them.
  std::string reads;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

std::optional<Key> NamedKey(const std::string& name) {
  if (name == "F1") return Key::F1;
  if (name == "F11") return Key::F11;
  if (name == "F12") return Key::F12;
  if (name == "Up") return Key::Up;
  if (name == "Delete") return Key::Delete;
  if (name == "Home") return Key::Home;
  return std::nullopt;
}

class KeyQueueTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyQueueTest, ReadsComeInTheOrderTheRulesGive) {
  KeyQueue queue;
  std::istringstream steps(GetParam().steps);
  std::string reads;
  for (std::string step; steps >> step;) {
    const bool repeat = step.size() > 1 && step.back() == '*';
    if (repeat) step.pop_back();
    if (step == "|") {
      reads += (reads.empty() ? "" : " ") + Shown(queue.Take());
    } else if (step == "Esc") {
      queue.PushEscape();
    } else if (step == "Close") {
      queue.Close();
    } else if (step == "Enter") {
      queue.PushCharacter('\r', repeat);
    } else if (step.starts_with("text=") || step.starts_with("text*=")) {
      queue.PushText(step.substr(step.find('=') + 1), step.starts_with("text*="));
    } else if (const std::optional<Key> key = NamedKey(step)) {
      queue.PushExtended(*key, repeat);
    } else {
      ASSERT_EQ(step.size(), 1u) << "unknown step " << step;
      queue.PushCharacter(step[0], repeat);
    }
  }
  EXPECT_EQ(reads, GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, KeyQueueTest,
    ::testing::Values(
        KeyCase{"KeysInTheOrderTyped", "a b Enter | | | |", "a b Enter -"},
        KeyCase{"EscGoesBeforeWaitingKeys", "a b Esc | | | |", "Esc a b -"},
        KeyCase{"EscTypedTwiceBeforeAReadIsOneEsc", "a Esc Esc | | |", "Esc a -"},
        KeyCase{"EscAsACharacterGoesFirstToo", "a \x1b | |", "Esc a"},
        // The flood of the issue: 60 spaces, then Esc; the very next read ends the game.
        KeyCase{"EscAfterAFloodOfSpacesIsReadFirst", Repeated("_", 60) + "Esc |", "Esc"},
        KeyCase{"SixteenKeysAtMost", Repeated("k", 20) + Repeated("|", 17),
                Repeated("k", 16) + "-"},
        KeyCase{"HeldKeyWhileNothingIsReadGivesOneKey", "x x* x* x* x* | |", "x -"},
        KeyCase{"HeldKeyWhileTheProgramWaitsRepeats", "x | | x* | | x* | |", "x - x - x -"},
        // The game deals on a space and reads no key until the deal is done.
        KeyCase{"HeldKeyWhileTheProgramActsOnItAddsNothing", "x | x* x* x* | |", "x - -"},
        KeyCase{"RepeatBeforeAnyReadEntersTheEmptyQueue", "x* |", "x"},
        KeyCase{"FreshPressWhileTheProgramActsIsKept", "x | x | |", "x x -"},
        KeyCase{"RepeatBehindAnotherKeyIsDropped", "a x* x* | |", "a -"},
        KeyCase{"HeldExtendedKeyGivesOneKey", "Up Up* Up* | |", "scan48 -"},
        KeyCase{"RepeatTextBehindAKeyIsDropped", "a text*=bb | |", "a -"},
        KeyCase{"TypedTextIsOneKeyPerCharacter", "text=ab | | |", "a b -"},
        KeyCase{"TextLeavesOutWhatIsNotPrintable",
                "text=a\x01"
                "b\x7f | | |",
                "a b -"},
        KeyCase{"ExtendedKeysAsZeroAndScanCode", "F1 F11 F12 Home Delete | | | | |",
                "scan3b scan85 scan86 scan47 scan53"},
        KeyCase{"AClosedWindowAnswersEscToEveryRead", "a Close | | |", "Esc Esc Esc"}),
    testing::CaseName{});

TEST(ExtendedScanCodeTest, EveryKeyWithoutCharacterHasItsOwnCode) {
  // Codes a backend's mapping could mix up: neighbours and the two above F10.
  const std::vector<std::pair<Key, int>> expected = {
      {Key::F1, 0x3B},     {Key::F10, 0x44},   {Key::F11, 0x85},    {Key::F12, 0x86},
      {Key::Home, 0x47},   {Key::Up, 0x48},    {Key::PageUp, 0x49}, {Key::Left, 0x4B},
      {Key::Right, 0x4D},  {Key::End, 0x4F},   {Key::Down, 0x50},   {Key::PageDown, 0x51},
      {Key::Insert, 0x52}, {Key::Delete, 0x53}};
  for (const auto& [key, code] : expected)
    EXPECT_EQ(ExtendedScanCode(key), code) << static_cast<int>(key);
}

struct PointerCase {
  std::string name;
  // "S" show, "H" hide, "R" reset.
  std::string steps;
  bool visible;
};

void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }

class PointerCounterTest : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerCounterTest, ShowsOnlyWhenEveryHideHasBeenShownAgain) {
  PointerState pointer;
  pointer.Reset();
  for (const char step : GetParam().steps) {
    if (step == 'S') pointer.Show();
    if (step == 'H') pointer.Hide();
    if (step == 'R') pointer.Reset();
  }
  EXPECT_EQ(pointer.visible(), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Counter, PointerCounterTest,
                         ::testing::Values(PointerCase{"HiddenAfterReset", "", false},
                                           PointerCase{"OneShowAfterReset", "S", true},
                                           PointerCase{"ShowsDoNotBankUp", "SSSH", false},
                                           PointerCase{"TwoHidesNeedTwoShows", "SHHS", false},
                                           PointerCase{"TwoHidesThenTwoShows", "SHHSS", true},
                                           PointerCase{"ResetHidesAgain", "SR", false}),
                         testing::CaseName{});

TEST(PointerPressTest, PressesCountUntilReadAndKeepTheLastPlaceOnTheScreen) {
  PointerState pointer;
  pointer.Reset();
  pointer.Press(kLeftButton, 10, 20);
  pointer.Press(kLeftButton, 700, -5);  // outside: held at the screen's edge
  pointer.Press(kRightButton, 30, 40);
  pointer.Press(7, 1, 1);  // no such button
  EXPECT_TRUE(pointer.any_pressed());
  const ButtonPress left = pointer.Take(kLeftButton);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, kScreenWidth - 1);
  EXPECT_EQ(left.y, 0);
  EXPECT_EQ(pointer.Take(kLeftButton).count, 0) << "a read takes the presses";
  const ButtonPress right = pointer.Take(kRightButton);
  EXPECT_EQ(right.count, 1);
  EXPECT_EQ(right.x, 30);
  EXPECT_EQ(right.y, 40);
  EXPECT_FALSE(pointer.any_pressed());
  EXPECT_EQ(pointer.Take(7).count, 0);
}

}  // namespace
}  // namespace tumbrix::platform
