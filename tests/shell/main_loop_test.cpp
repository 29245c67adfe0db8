// The main loop's handling of input over time: the pit-count read-out and its switch, presses
// made while something runs, several presses in one pass, and a computer's pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"

namespace tumbrix::testing {
namespace {

using MainLoopTest = SessionTest;

constexpr int kRight = platform::kRightButton;

// The count field with its frame, top right.
constexpr int kFieldLeft = 469;
constexpr int kFieldTop = 29;
constexpr int kFieldRight = 506;
constexpr int kFieldBottom = 50;

bool InField(int x, int y) {
  return x >= kFieldLeft && x <= kFieldRight && y >= kFieldTop && y <= kFieldBottom;
}

// Pixels that differ from `expected`, inside the count field or outside it.
int ChangedPixels(const std::vector<std::uint8_t>& now, const std::vector<std::uint8_t>& expected,
                  bool in_field) {
  int changed = 0;
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * platform::kScreenWidth + x);
      if (InField(x, y) == in_field && now[at] != expected[at]) ++changed;
    }
  }
  return changed;
}

TEST_F(MainLoopTest, ReadoutShowsTwoDigitCountsForOneSecond) {
  const std::vector<std::uint8_t> picture = session.pixels();
  const platform::Screen& screen = session.screen();
  session.Press(kReadoutSwitch, kRight);
  ASSERT_TRUE(session.Pass());
  ASSERT_EQ(session.program.count_readout_enabled(), 1);
  EXPECT_EQ(OutlineColours(screen, 469, 29, 506, 50), std::vector<int>{5});
  EXPECT_EQ(OutlineColours(screen, 470, 30, 505, 49), std::vector<int>{1});
  EXPECT_EQ(OutlineColours(screen, 471, 31, 504, 48), std::vector<int>{5});
  for (int y = 32; y <= 47; ++y) {
    for (int x = 472; x <= 503; ++x) ASSERT_EQ(screen.Pixel(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(ChangedPixels(session.pixels(), picture, false), 0);

  session.Press(PitCentre(9), kRight);
  ASSERT_TRUE(session.Pass());
  EXPECT_TRUE(CellsShow(screen, 3, 61, "00")) << "no game yet";

  // Two persons, 6 stones a pit: these moves leave 7 stones in pit 5 and 12 in pit 10.
  ASSERT_TRUE(session.Click(StonesPerPitButton(6)));
  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  for (PositionIndex pit : {8, 9, 1, 9, 2, 8}) ASSERT_TRUE(session.Click(PitCentre(pit)));
  ASSERT_EQ(session.state().board[5].size(), 7u);
  ASSERT_EQ(session.state().board[10].size(), 12u);

  // A second count overwrites the first and starts its second again.
  const auto pass_seconds = [&] {
    return static_cast<double>(session.platform.rest_started_units) / platform::kToneUnitsPerSecond;
  };
  const double first_print = session.now_seconds();
  session.Press(PitCentre(5), kRight);
  session.platform.headless().ScheduleButtonPress(first_print + 0.5, kRight, PitCentre(10).x,
                                                  PitCentre(10).y);
  session.platform.headless().ScheduleKey(first_print + 1.2, "x");
  ASSERT_TRUE(session.Pass());
  EXPECT_TRUE(CellsShow(screen, 3, 61, "07"));
  ASSERT_TRUE(session.Pass());
  const double second_print = pass_seconds();
  EXPECT_NEAR(second_print, first_print + 0.5, 0.002);
  EXPECT_TRUE(CellsShow(screen, 3, 61, "12"));
  ASSERT_TRUE(session.Pass());
  EXPECT_GT(pass_seconds() - first_print, 1.0);
  EXPECT_TRUE(session.program.readout_shown());
  EXPECT_TRUE(CellsShow(screen, 3, 61, "12")) << "less than a second after its print";

  // Blanked by the first pass more than a second after the print, without any input.
  ASSERT_TRUE(session.Pass());
  EXPECT_GT(pass_seconds() - second_print, 1.0);
  EXPECT_LT(pass_seconds() - second_print, 1.1);
  EXPECT_FALSE(session.program.readout_shown());
  EXPECT_TRUE(CellsShow(screen, 3, 61, "  "));

  // Switched off with a count shown: the field and the count give way to the picture, and
  // nothing is printed there once the count's second is over.
  session.Press(PitCentre(10), kRight);
  session.platform.headless().ScheduleButtonPress(session.now_seconds() + 0.5, kRight,
                                                  kReadoutSwitch.x, kReadoutSwitch.y);
  ASSERT_TRUE(session.Pass());
  ASSERT_TRUE(CellsShow(screen, 3, 61, "12"));
  ASSERT_TRUE(session.Pass());
  EXPECT_EQ(session.program.count_readout_enabled(), 0);
  EXPECT_EQ(ChangedPixels(session.pixels(), picture, true), 0);
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(session.Pass());
  EXPECT_EQ(ChangedPixels(session.pixels(), picture, true), 0);
  session.Press(PitCentre(10), kRight);
  ASSERT_TRUE(session.Pass());
  EXPECT_EQ(ChangedPixels(session.pixels(), picture, true), 0) << "no read-out while off";
  EXPECT_FALSE(session.program.readout_shown());
}

TEST_F(MainLoopTest, PressMadeDuringAMoveIsActedOnInTheNextPass) {
  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  const double move_start = session.now_seconds();
  session.Press(PitCentre(9));
  // An upper pit: not Player #2's turn when pressed, but it is once the move is done.
  session.platform.headless().ScheduleButtonPress(move_start + 0.3, platform::kLeftButton,
                                                  PitCentre(2).x, PitCentre(2).y);
  ASSERT_TRUE(session.Pass());
  ASSERT_GT(session.now_seconds(), move_start + 0.3) << "the press came during the move";
  EXPECT_TRUE(session.state().board[9].empty());
  EXPECT_EQ(session.state().board[2].size(), 3u);
  EXPECT_EQ(session.state().turn, -1);
  ASSERT_TRUE(session.Pass());
  EXPECT_TRUE(session.state().board[2].empty()) << "pit 2 was played in the next pass";
  EXPECT_EQ(session.state().turn, 1);
}

TEST_F(MainLoopTest, SeveralPressesInOnePassActOnceAtTheLastPlace) {
  // The last press on box 4; the right press in the same pass is handled too.
  session.Press(OptionBox(1));
  session.Press(StonesPerPitButton(5));
  session.Press(OptionBox(4));
  session.Press(kReadoutSwitch, kRight);
  std::size_t tones = session.tones().size();
  ASSERT_TRUE(session.Pass());
  EXPECT_EQ(session.state().settings.SoundEnabled(), 1);
  EXPECT_EQ(session.state().settings.StonesPerPit(), 3);
  EXPECT_EQ(session.state().settings.ComputerOpponent(), 1);
  EXPECT_EQ(session.program.count_readout_enabled(), 1);
  EXPECT_EQ(session.tones().size(), tones + 24) << "one warble";

  // A key takes the pass: the press made with it is dropped.
  session.Key(" ");
  session.Press(OptionBox(1));
  ASSERT_TRUE(session.Pass());
  EXPECT_EQ(session.state().board[1].size(), 3u) << "dealt";
  EXPECT_EQ(session.state().settings.SoundEnabled(), 1);

  // The last press leads nowhere, so nothing happens.
  const std::vector<std::uint8_t> screen = session.pixels();
  tones = session.tones().size();
  session.Press(OptionBox(1));
  session.Press({10, 10});
  ASSERT_TRUE(session.Pass());
  EXPECT_EQ(session.state().settings.SoundEnabled(), 1);
  EXPECT_TRUE(session.pixels() == screen);
  EXPECT_EQ(session.tones().size(), tones);
}

// The space bar held through a deal deals once: its repeats come while the program is busy
// dealing and add nothing, by the key rules every backend keeps.
TEST_F(MainLoopTest, SpaceBarHeldThroughADealDealsOnce) {
  platform::HeadlessPlatform& headless = session.platform.headless();
  const double start = session.now_seconds();
  constexpr double kLastRepeat = 1.4;
  session.Key(" ");
  for (double at = 0.5; at <= kLastRepeat; at += 0.03) headless.ScheduleKey(start + at, " ", true);
  ASSERT_TRUE(session.Pass());
  ASSERT_GT(session.now_seconds(), start + kLastRepeat) << "every repeat came during the deal";
  const std::size_t tones = session.tones().size();
  const Board dealt = session.state().board;
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(session.Pass());
  EXPECT_EQ(session.tones().size(), tones) << "no second deal";
  EXPECT_EQ(session.state().board, dealt);
}

TEST_F(MainLoopTest, ComputersPassDropsItsKeyAndPress) {
  ASSERT_TRUE(session.Click(OptionBox(4)));
  ASSERT_TRUE(session.Click(OptionBox(5)));
  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  ASSERT_EQ(session.state().turn, -1);
  Board before = session.state().board;

  session.Press(OptionBox(1));
  ASSERT_TRUE(session.Pass());
  EXPECT_NE(session.state().board, before) << "the computer moved";
  EXPECT_EQ(session.state().settings.SoundEnabled(), 1);
  // With three stones a pit the opening always has pit 3 for another move, and the computer
  // takes it; its second move cannot earn one.
  ASSERT_EQ(session.state().turn, -1);

  // Esc typed before the computer's pass is lost in it; a press made while the computer
  // thinks is for the pass after.
  before = session.state().board;
  session.Key("\x1b");
  session.platform.headless().ScheduleButtonPress(
      session.now_seconds() + 0.5, platform::kLeftButton, OptionBox(1).x, OptionBox(1).y);
  ASSERT_TRUE(session.Pass()) << "Esc ended the computer's pass";
  EXPECT_NE(session.state().board, before) << "the computer moved again";
  ASSERT_EQ(session.state().turn, 1);
  EXPECT_EQ(session.state().settings.SoundEnabled(), 1);
  ASSERT_TRUE(session.Pass()) << "Esc was kept past the computer's pass";
  EXPECT_EQ(session.state().settings.SoundEnabled(), 0) << "the later press counts";
}

}  // namespace
}  // namespace tumbrix::testing
