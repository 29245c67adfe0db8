// The control panel used through the main loop: marks and sounds of every control, the keys
// that stand for the push buttons, and the presses and keys that lead nowhere.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "session.h"
#include "support/case_name.h"

namespace tumbrix::testing {
namespace {

using ControlsTest = SessionTest;

// The warble after an option has been switched to `value`: the two lower tones spread apart.
std::vector<double> Warble(int value) {
  // Six rounds of four tones make 24. For a value of 1 the lower pair starts at 700 and 1300 and
  // ends at 200 and 1800; for 0 it starts at 1000 and 1000 and ends at 500 and 1500. The 10000 and
  // 20000 are the same in each round.
  std::vector<double> tones;
  for (int f = 1000; f >= 500; f -= 100)
    tones.insert(tones.end(), {f - 300.0 * value, 2000.0 - f + 300 * value, 10000, 20000});
  return tones;
}

TEST_F(ControlsTest, SoundBoxSwitchesOffSilentlyAndOnWithTheWarble) {
  // The log only grows, so each step notes its length first and looks at what came after.
  std::size_t tones = session.tones().size();
  ASSERT_TRUE(session.Click(OptionBox(1)));
  EXPECT_EQ(session.state().settings.SoundEnabled(), 0);
  // Crosses are drawn in 13 for on and 0 for off.
  EXPECT_EQ(CrossColours(session.screen(), 1), std::vector<int>{0});
  EXPECT_EQ(session.tones().size(), tones);

  // Without sound a new game is silent and keeps its pace: two tick changes for the button,
  // one for each of the 36 stones.
  const std::int64_t before = session.now_units();
  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  EXPECT_EQ(session.tones().size(), tones);
  // The button's two tick changes and the 36 stones make 38. The first change may come at once, so
  // only 37 full ticks are certain to have passed.
  EXPECT_GT(session.now_units() - before, 37 * platform::kToneUnitsPerTick);

  ASSERT_TRUE(session.Click(OptionBox(1)));
  EXPECT_EQ(session.state().settings.SoundEnabled(), 1);
  EXPECT_EQ(CrossColours(session.screen(), 1), std::vector<int>{13});
  EXPECT_EQ(Frequencies(session.tones(), tones), Warble(1));
  tones = session.tones().size();
  ASSERT_TRUE(session.Click(OptionBox(1)));
  EXPECT_EQ(session.tones().size(), tones) << "switching sound off is silent";
}

TEST_F(ControlsTest, ComputerBoxEnablesTheFifthBoxAndTheNextGameFollowsThem) {
  const platform::Screen& screen = session.screen();
  std::size_t tones = session.tones().size();
  ASSERT_TRUE(session.Click(OptionBox(4)));
  EXPECT_EQ(session.state().settings.ComputerOpponent(), 1);
  EXPECT_EQ(CrossColours(screen, 4), std::vector<int>{13});
  // The rectangle is the outline of box 5: colour 15 while the box can be used, 7 while it is
  // dimmed.
  EXPECT_EQ(OutlineColours(screen, 180, 400, 195, 415), std::vector<int>{15});
  EXPECT_EQ(Frequencies(session.tones(), tones), Warble(1));

  tones = session.tones().size();
  ASSERT_TRUE(session.Click(OptionBox(5)));
  EXPECT_EQ(session.state().settings.ComputerMovesFirst(), 1);
  EXPECT_EQ(CrossColours(screen, 5), std::vector<int>{13});
  EXPECT_EQ(Frequencies(session.tones(), tones), Warble(1));

  // Off again: box 5 dims, keeps its setting and takes no clicks.
  tones = session.tones().size();
  ASSERT_TRUE(session.Click(OptionBox(4)));
  EXPECT_EQ(session.state().settings.ComputerOpponent(), 0);
  EXPECT_EQ(CrossColours(screen, 4), std::vector<int>{0});
  EXPECT_EQ(OutlineColours(screen, 180, 400, 195, 415), std::vector<int>{7});
  EXPECT_EQ(CrossColours(screen, 5), std::vector<int>{5});
  EXPECT_EQ(Frequencies(session.tones(), tones), Warble(0));
  // The whole screen is kept, so a click on the dimmed box that redrew anything at all would show.
  const std::vector<std::uint8_t> dimmed = session.pixels();
  tones = session.tones().size();
  ASSERT_TRUE(session.Click(OptionBox(5)));
  EXPECT_EQ(session.state().settings.ComputerMovesFirst(), 1);
  EXPECT_EQ(session.pixels(), dimmed);
  EXPECT_EQ(session.tones().size(), tones);

  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  EXPECT_EQ(session.state().computer_in_game, 0) << "two persons";
  // ComputerMovesFirst is still 1 here, but it has no effect in a game without the computer.
  EXPECT_EQ(session.state().turn, 1) << "Player #1 opens";

  ASSERT_TRUE(session.Click(OptionBox(4)));
  EXPECT_EQ(OutlineColours(screen, 180, 400, 195, 415), std::vector<int>{15});
  EXPECT_EQ(CrossColours(screen, 5), std::vector<int>{13});
  // computer_in_game is fixed when a game is dealt; the boxes only decide what the next deal will
  // use.
  EXPECT_EQ(session.state().computer_in_game, 0) << "the game on is left as it was";
  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  EXPECT_EQ(session.state().computer_in_game, 1);
  EXPECT_EQ(session.state().turn, -1);
  // A copy, because the next pass changes the board in place. The deal takes one pass and the
  // computer's first move the following one, with no input queued for it.
  const Board dealt = session.state().board;
  ASSERT_TRUE(session.Pass());
  EXPECT_NE(session.state().board, dealt) << "the computer opens without a click";
}

// The ring of radius r of the button for n stones crosses the row of its centre at cx + r.
std::vector<int> DotColours(const platform::Screen& screen, int stones) {
  // The centres lie 40 pixels apart: x is 188 for three stones, 228 for four, 268 for five and 308
  // for six. Five samples to the right of the centre cover the dot from the inside out.
  std::vector<int> colours;
  for (int radius = 1; radius <= 5; ++radius)
    colours.push_back(screen.Pixel(68 + 40 * stones + radius, 456));
  return colours;
}

TEST_F(ControlsTest, StonesPerPitButtonMovesTheDotAndCountsFromTheNextGame) {
  const std::size_t tones = session.tones().size();
  ASSERT_TRUE(session.Click(StonesPerPitButton(5)));
  EXPECT_EQ(session.state().settings.StonesPerPit(), 5);
  // All four buttons are looked at, so a dot left behind on the old choice, three stones, fails as
  // well as a missing new one.
  for (int stones = 3; stones <= 6; ++stones) {
    const std::vector<int> expected =
        stones == 5 ? std::vector<int>{8, 8, 8, 8, 7} : std::vector<int>{0, 0, 0, 0, 0};
    EXPECT_EQ(DotColours(session.screen(), stones), expected) << stones << " stones";
  }
  // Two clicks a tenth of a second apart.
  ASSERT_EQ(session.tones().size(), tones + 2);
  const platform::LoggedTone& first = session.tones()[tones];
  const platform::LoggedTone& second = session.tones()[tones + 1];
  EXPECT_EQ(first.frequency_hz, 100);
  EXPECT_EQ(first.duration_units, 3);
  EXPECT_EQ(second.frequency_hz, 100);
  EXPECT_EQ(second.duration_units, 6);
  EXPECT_GT(second.start_units - first.start_units, platform::kToneUnitsPerTick);

  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  const Board dealt = session.state().board;
  EXPECT_EQ(dealt[1].size(), 5u);
  ASSERT_TRUE(session.Click(StonesPerPitButton(6)));
  EXPECT_EQ(session.state().board, dealt) << "the game on keeps its stones";
  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  // Position 0 is a store and lies outside the loop; the store at 7 is skipped by IsStore.
  for (PositionIndex pit = 1; pit <= 13; ++pit) {
    if (!IsStore(pit)) {
      EXPECT_EQ(session.state().board[pit].size(), 6u) << "pit " << pit;
    }
  }
}

// A push button and its key run the same action: same marks, sounds, pace and deal.
struct PushButtonCase {
  std::string name;
  std::string key;
  Point button;
  // Moves the sampled edge points down to the case's button: 0 for New, 80 for Exit, whose left
  // edge is then read at y 430 instead of 350.
  int y_offset;
};

void PrintTo(const PushButtonCase& c, std::ostream* out) { *out << c.name; }

// Each test plays two complete sessions, one by key and one by button, and compares them, so the
// fixture holds only the folder and RunWith creates a new session each time.
class PushButtonTest : public ::testing::TestWithParam<PushButtonCase> {
 protected:
  struct Run {
    std::vector<std::uint8_t> pressed;  // the screen while the button is held
    std::vector<std::uint8_t> after;
    std::vector<platform::LoggedTone> tones;
    std::int64_t end_units;
    bool running;
    Board board;
  };

  Run RunWith(bool use_key) {
    Session session;
    session.StartUp();
    const PushButtonCase& c = GetParam();
    Run run;
    // Set after StartUp, so only pauses of the action itself are caught. The hook holds references
    // to locals of this function and is safe to call only during the Pass below.
    session.platform.on_pause = [&](double) {
      // Only the first pause finds the button held; later ones, such as those while stones are
      // dealt, must not overwrite the picture.
      if (!run.pressed.empty()) return;
      run.pressed = session.pixels();
      const platform::Screen& screen = session.screen();
      EXPECT_EQ(screen.Pixel(40, 350 + c.y_offset), 8) << "pressed: dark left edge";
      EXPECT_EQ(screen.Pixel(90, 320 + c.y_offset), 8) << "pressed: dark top edge";
      EXPECT_EQ(screen.Pixel(140, 350 + c.y_offset), 15) << "pressed: light right edge";
      EXPECT_EQ(screen.Pixel(90, 380 + c.y_offset), 15) << "pressed: light bottom edge";
    };
    if (use_key) {
      session.Key(c.key);
    } else {
      session.Press(c.button);
    }
    run.running = session.Pass();
    run.after = session.pixels();
    run.tones = session.tones();
    run.end_units = session.now_units();
    run.board = session.state().board;
    return run;
  }

  ProgramFolder folder;
};

TEST_P(PushButtonTest, KeyActsExactlyLikeTheButton) {
  // Has to come before both runs, because RunWith starts up a session straight away.
  folder.CopyDefaultPicture();
  const Run by_key = RunWith(true);
  const Run by_button = RunWith(false);
  // Had no pause occurred, both pictures would be empty and the comparison below would pass
  // without showing anything.
  ASSERT_FALSE(by_key.pressed.empty()) << "the button was held for a pause";
  // Compared inside EXPECT_TRUE so that a failure does not print two whole screens of bytes.
  EXPECT_TRUE(by_key.pressed == by_button.pressed);
  EXPECT_TRUE(by_key.after == by_button.after);
  EXPECT_EQ(by_key.tones, by_button.tones);
  EXPECT_EQ(by_key.end_units, by_button.end_units);
  EXPECT_EQ(by_key.running, by_button.running);
  EXPECT_EQ(by_key.board, by_button.board);
  ASSERT_FALSE(by_key.tones.empty());
  // The first tone of the whole log, so start-up must have sounded nothing before the click.
  EXPECT_EQ(by_key.tones.front(), (platform::LoggedTone{100, 10, 0})) << "the button click";
}

INSTANTIATE_TEST_SUITE_P(Keys, PushButtonTest,
                         ::testing::Values(PushButtonCase{"SpaceIsNew", " ", kNewButton, 0},
                                           PushButtonCase{"EscIsExit", "\x1b", kExitButton, 80}),
                         CaseName());

TEST_F(ControlsTest, NewGameButtonComesBackUpAndDealsAfterItsClick) {
  const std::vector<std::uint8_t> picture = session.pixels();
  ASSERT_TRUE(session.Click(kNewButton));
  // Up again with its label in place: as the picture shows it.
  const std::vector<std::uint8_t> after = session.pixels();
  for (int y = 320; y <= 380; ++y) {
    for (int x = 40; x <= 140; ++x) {
      // Pixels are stored row by row, so a point is found at y times the screen width plus x.
      const std::size_t at = static_cast<std::size_t>(y * platform::kScreenWidth + x);
      // Stops at the first wrong pixel; the area has 101 by 61 of them.
      ASSERT_EQ(after[at], picture[at]) << "new-game button at " << x << "," << y;
    }
  }
  // One tone for the button and three for each of the 36 stones, 109 in all. The click comes
  // first, so the deal must not begin before it.
  std::vector<double> expected = {100};
  for (int stone = 0; stone < 36; ++stone) expected.insert(expected.end(), {500, 1000, 500});
  EXPECT_EQ(Frequencies(session.tones(), 0), expected);
}

// Input that leads nowhere: nothing drawn, sounded or changed, no time taken, and the pointer
// neither hidden nor shown.
struct RejectedCase {
  std::string name;
  bool dealt;  // a game on, Player #1 to move; otherwise right after start-up
  int button;
  // Left empty in the rows that type a key, where the button is a filler too.
  Point point;
  std::string key;  // typed instead of a press when not empty
};

void PrintTo(const RejectedCase& c, std::ostream* out) { *out << c.name; }

// SessionTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in the Test base a second time.
class RejectedInputTest : public SessionTest, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedInputTest, ChangesNothingAndTakesNoTime) {
  const RejectedCase& c = GetParam();
  if (c.dealt) {
    session.Key(" ");
    ASSERT_TRUE(session.Pass());
    ASSERT_EQ(session.state().turn, 1);
  }
  const std::vector<std::uint8_t> screen = session.pixels();
  const std::size_t tones = session.tones().size();
  // Full copies of the state and the screen, since the pass works on the originals.
  const GameState state = session.state();
  const int hides = session.platform.hide_calls;
  const int shows = session.platform.show_calls;
  const std::int64_t start = session.now_units();

  if (c.key.empty()) {
    session.Press(c.point, c.button);
  } else {
    session.Key(c.key);
  }
  ASSERT_TRUE(session.Pass());

  EXPECT_TRUE(session.pixels() == screen) << "the screen changed";
  EXPECT_EQ(session.tones().size(), tones);
  // Compares the clock at the point where the pass began to rest, so the rest itself does not
  // count as time taken.
  EXPECT_EQ(session.platform.rest_started_units, start) << "the pass took time";
  EXPECT_EQ(session.platform.hide_calls, hides);
  EXPECT_EQ(session.platform.show_calls, shows);
  EXPECT_TRUE(session.platform.headless().pointer_visible());
  EXPECT_EQ(session.state().board, state.board);
  EXPECT_EQ(session.state().turn, state.turn);
  EXPECT_EQ(session.state().computer_in_game, state.computer_in_game);
  EXPECT_EQ(session.state().settings.element, state.settings.element);
  // Covers the row that presses the readout switch with the left button: the readout must still be
  // off.
  EXPECT_EQ(session.program.count_readout_enabled(), 0);
}

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kLeft = platform::kLeftButton;
constexpr int kRight = platform::kRightButton;

// 46341 is the smallest whole number whose square, 2,147,488,281, no longer fits a 32-bit int,
// whose limit is 2,147,483,647. A distance test that wrapped around could take such a point for a
// hit. The two smallest points also make the subtraction of the button's centre leave the range.
// The cursor and function keys are built with an explicit length of 2, because the leading zero
// byte would otherwise end the string and leave an empty key, which the test treats as a press.
INSTANTIATE_TEST_SUITE_P(
    Presses, RejectedInputTest,
    ::testing::Values(
        RejectedCase{"OptionBoxTwo", false, kLeft, OptionBox(2), ""},
        RejectedCase{"OptionBoxThree", false, kLeft, OptionBox(3), ""},
        RejectedCase{"OptionBoxFiveWithoutTheComputer", false, kLeft, OptionBox(5), ""},
        RejectedCase{"GapBetweenOptionBoxes", false, kLeft, {187, 337}, ""},
        RejectedCase{"CurrentStonesPerPitButton", false, kLeft, StonesPerPitButton(3), ""},
        RejectedCase{"BesideAStonesPerPitButton", false, kLeft, {234, 462}, ""},
        // Far points whose squared distance from a button passes the int range.
        RejectedCase{"FarRightOfTheFourStoneButton", false, kLeft, {228 + 46341, 456}, ""},
        RejectedCase{"FarBelowTheFourStoneButton", false, kLeft, {228, 456 + 46341}, ""},
        RejectedCase{"FarLeftOfTheFourStoneButton", false, kLeft, {228 - 46341, 456}, ""},
        RejectedCase{"LargestPoint", false, kLeft, {kIntMax, kIntMax}, ""},
        RejectedCase{"SmallestPoint", false, kLeft, {kIntMin, kIntMin}, ""},
        RejectedCase{"SmallestPointOnTheButtonRow", false, kLeft, {kIntMin, 456}, ""},
        RejectedCase{"PitBeforeTheFirstGame", false, kLeft, PitCentre(9), ""},
        RejectedCase{"PitOfTheSideNotToMove", true, kLeft, PitCentre(2), ""},
        RejectedCase{"LeftStore", true, kLeft, {60, 180}, ""},
        RejectedCase{"RightStore", true, kLeft, {580, 180}, ""},
        RejectedCase{"GapBetweenPits", true, kLeft, {180, 240}, ""},
        RejectedCase{"GapBetweenRows", true, kLeft, {215, 180}, ""},
        RejectedCase{"OutsideEveryRegion", true, kLeft, {10, 10}, ""},
        RejectedCase{"LeftPressOnTheReadoutSwitch", true, kLeft, kReadoutSwitch, ""},
        RejectedCase{"RightPressOnAPitWithTheReadoutOff", true, kRight, PitCentre(9), ""},
        RejectedCase{"RightPressOnTheNewButton", true, kRight, kNewButton, ""},
        RejectedCase{"CursorKey", true, kLeft, {}, std::string("\0H", 2)},
        RejectedCase{"FunctionKey", true, kLeft, {}, std::string("\0;", 2)},
        RejectedCase{"Letter", true, kLeft, {}, "n"}, RejectedCase{"Enter", true, kLeft, {}, "\r"}),
    CaseName());

}  // namespace
}  // namespace tumbrix::testing
