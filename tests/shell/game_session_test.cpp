// Whole sessions of play: one click carried out from the press to the pointer's return, and a
// game against the computer from the deal to the final counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"
#include "view/pit_layout.h"

namespace tumbrix::testing {
namespace {

constexpr int kHighlightColour = 12;

using GameSessionTest = SessionTest;

// The pits whose highlight shows; its lower right corner lies beyond every stone's reach.
std::vector<int> MarkedPits(const platform::Screen& screen) {
  std::vector<int> marked;
  for (int pit = 1; pit <= 13; ++pit) {
    if (pit == 7) continue;
    const ControlRect frame = PitFrame(static_cast<PositionIndex>(pit));
    if (screen.Pixel(frame.right, frame.bottom) == kHighlightColour) marked.push_back(pit);
  }
  return marked;
}

struct PauseSeen {
  double seconds;
  std::vector<int> marked;
  bool pointer_visible;
  bool operator==(const PauseSeen&) const = default;
};

void PrintTo(const PauseSeen& seen, std::ostream* out) {
  *out << "pause " << seen.seconds << " marked {";
  for (int pit : seen.marked) *out << " " << pit;
  *out << " }" << (seen.pointer_visible ? " pointer shown" : " pointer hidden");
}

TEST_F(GameSessionTest, OneClickOnPitNinePlaysItFromPressToPointer) {
  const std::vector<std::uint8_t> picture = session.pixels();
  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  const Board dealt = session.state().board;
  for (PositionIndex position = 0; position < kPositionCount; ++position)
    ASSERT_EQ(dealt[position].size(), IsStore(position) ? 0u : 3u) << "position " << position;
  ASSERT_EQ(session.state().turn, 1);

  const std::size_t first_tone = session.tones().size();
  const int hides = session.platform.hide_calls;
  const int shows = session.platform.show_calls;
  std::vector<PauseSeen> seen;
  session.platform.on_pause = [&](double seconds) {
    seen.push_back(
        {seconds, MarkedPits(session.screen()), session.platform.headless().pointer_visible()});
  };
  ASSERT_TRUE(session.Click(PitCentre(9)));
  session.platform.on_pause = nullptr;

  // The pit marked through the sweep and the quarter second, then each receiving pit in turn
  // through its stone and its tenth of a second; the pointer hidden all along.
  const std::vector<PauseSeen> expected = {
      {0.054, {9}, false},  {0.25, {9}, false}, {0.054, {10}, false}, {0.1, {10}, false},
      {0.054, {11}, false}, {0.1, {11}, false}, {0.054, {12}, false}, {0.1, {12}, false}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(MarkedPits(session.screen()).empty());
  EXPECT_TRUE(session.platform.headless().pointer_visible());
  EXPECT_EQ(session.platform.hide_calls, hides + 1);
  EXPECT_EQ(session.platform.show_calls, shows + 1);

  // Last lifted first: the pit's last stone went to pit 10, its first to pit 12.
  const Board& board = session.state().board;
  Board expected_board = dealt;
  expected_board[9].clear();
  expected_board[10] += dealt[9][2];
  expected_board[11] += dealt[9][1];
  expected_board[12] += dealt[9][0];
  EXPECT_EQ(board, expected_board);
  EXPECT_EQ(session.state().turn, -1);

  // The emptied pit looks as the picture has it.
  const std::vector<std::uint8_t> after = session.pixels();
  for (int y = 202; y <= 281; ++y) {
    for (int x = 191; x <= 239; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * platform::kScreenWidth + x);
      ASSERT_EQ(after[at], picture[at]) << "pit 9 at " << x << "," << y;
    }
  }

  // The pick-up sweep, 30 falling tones each followed by the low gap tone, then a click for
  // each of the three stones.
  const std::vector<double> sweep = {6681, 6117, 5590, 5099, 4641, 4216, 3822, 3456, 3119, 2807,
                                     2521, 2258, 2017, 1798, 1598, 1416, 1252, 1103, 970,  851,
                                     745,  651,  568,  495,  431,  376,  329,  288,  254,  225};
  std::vector<double> expected_tones;
  for (double frequency : sweep) expected_tones.insert(expected_tones.end(), {frequency, 37});
  for (int stone = 0; stone < 3; ++stone)
    expected_tones.insert(expected_tones.end(), {500, 1000, 500});
  EXPECT_EQ(Frequencies(session.tones(), first_tone), expected_tones);
  EXPECT_TRUE(PanelShows(session.screen(), {"", "", "", ""}));
}

TEST_F(GameSessionTest, GameAgainstTheComputerEndsWithBothCounts) {
  ASSERT_TRUE(session.Click(OptionBox(4)));
  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  ASSERT_EQ(session.state().computer_in_game, 1);

  int thinking = 0;
  session.platform.on_pause = [&](double seconds) {
    if (seconds != 1.0) return;
    ++thinking;
    EXPECT_TRUE(PanelShows(session.screen(), {"", "Thinking....", "", ""}));
    EXPECT_TRUE(session.platform.headless().pointer_visible()) << "hidden only for the move";
  };
  int computer_passes = 0;
  int player_moves = 0;
  for (int pass = 0; pass < 1000 && session.state().computer_in_game != 0; ++pass) {
    const GameState& state = session.state();
    if (state.turn == 1) {
      PositionIndex pit = 8;
      while (state.board[pit].empty()) ++pit;
      ASSERT_LE(pit, 13);
      session.Press(PitCentre(pit));
      ++player_moves;
    } else {
      ++computer_passes;
    }
    ASSERT_TRUE(session.Pass());
  }
  const Board& board = session.state().board;
  ASSERT_EQ(session.state().computer_in_game, 0);
  EXPECT_GT(player_moves, 0);
  EXPECT_GT(computer_passes, 0);
  EXPECT_EQ(thinking, computer_passes) << "the computer thinks once for each of its moves";
  for (PositionIndex pit = 1; pit <= 13; ++pit) {
    if (!IsStore(pit)) {
      EXPECT_TRUE(board[pit].empty()) << "pit " << pit;
    }
  }
  EXPECT_EQ(board[0].size() + board[7].size(), 36u);
  EXPECT_TRUE(PanelShows(session.screen(),
                         {"Game Over.", "", " Player #1: " + std::to_string(board[7].size()),
                          " Computer : " + std::to_string(board[0].size())}));

  // Over: the computer is not asked again and the pits take no clicks.
  const std::vector<std::uint8_t> final_screen = session.pixels();
  const std::size_t tone_count = session.tones().size();
  ASSERT_TRUE(session.Pass());
  ASSERT_TRUE(session.Click(PitCentre(3)));
  ASSERT_TRUE(session.Click(PitCentre(10)));
  EXPECT_EQ(thinking, computer_passes);
  EXPECT_EQ(session.pixels(), final_screen);
  EXPECT_EQ(session.tones().size(), tone_count);

  // A new game wipes the counts.
  ASSERT_TRUE(session.Click(kNewButton));
  EXPECT_TRUE(PanelShows(session.screen(), {"", "", "", ""}));
}

}  // namespace
}  // namespace tumbrix::testing
