/*
 * Plays single moves through PlayMove on a prepared TestGame, then checks the state left behind
 * and the display and sound requests made on the way. Positions run from 0 to 13, with stores at 0
 * and 7, the upper row at 1 to 6 and the lower row at 8 to 13. A turn of 1 means the lower side,
 * which owns store 7, and -1 the upper side, which owns store 0. The board must be set before the
 * call, because PlayMove changes it in place. Exact logs pin the order of requests, and a table of
 * counts pins the rules of sowing, capture and extra moves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "rules/rules.h"
#include "support/case_name.h"
#include "support/test_game.h"

namespace tumbrix {
namespace {

using testing::BoardWithCounts;
using testing::CountsOf;
using testing::PositionCounts;
using testing::RequestKind;
using testing::Stones;
using testing::TestGame;
using testing::TotalStones;

using Panel = std::array<std::string, 4>;
// The four strings are the lines of the message panel, each logged after a bar, so kGoAgain reads
// "||Tumbrix!|Go Again!|". Every move tested here shows kBlank first, which clears the panel.
const Panel kBlank = {"", "", "", ""};
const Panel kGoAgain = {"", "Tumbrix!", "Go Again!", ""};
const Panel kCapture = {"", "Capture!", "", ""};
// Spelt exactly as the recorder logs it, since whole log lines are compared with it.
constexpr const char* kGoAgainTune = "PlayTune T150L64MSO0F>CG>DA>EB.";

// Player #1 plays pit 9 in the middle of a game; its five stones end in the right store.
TEST(PlayMove, TheRoadOfOneClick) {
  TestGame game;
  game.state.board = BoardWithCounts({2, 3, 3, 3, 3, 3, 3, 1, 3, 0, 3, 3, 3, 3});
  // Mixed colours make the order of sowing visible. Stones leave from the back of the list, as 1,
  // 2, 0, 1, 3, so the 3 is the one that reaches store 7.
  game.state.board[9] = Stones({3, 1, 0, 2, 1});
  game.state.turn = 1;

  PlayMove(game.context, 9);

  // Each sown stone takes four requests: mark on, draw, pause, mark off. The tune and the panel
  // wait until the last mark has gone.
  EXPECT_EQ(game.recorder.Log(), (std::vector<std::string>{
                                     "ShowMessages ||||",
                                     "HighlightPosition 9 on",
                                     "DrawEmptyPosition 9",
                                     "PlayPickUpSweep",
                                     "Pause 0.25",
                                     "HighlightPosition 9 off",
                                     "HighlightPosition 10 on",
                                     "DrawStone 10 colour 1",
                                     "Pause 0.1",
                                     "HighlightPosition 10 off",
                                     "HighlightPosition 11 on",
                                     "DrawStone 11 colour 2",
                                     "Pause 0.1",
                                     "HighlightPosition 11 off",
                                     "HighlightPosition 12 on",
                                     "DrawStone 12 colour 0",
                                     "Pause 0.1",
                                     "HighlightPosition 12 off",
                                     "HighlightPosition 13 on",
                                     "DrawStone 13 colour 1",
                                     "Pause 0.1",
                                     "HighlightPosition 13 off",
                                     "HighlightPosition 7 on",
                                     "DrawStone 7 colour 3",
                                     "Pause 0.1",
                                     "HighlightPosition 7 off",
                                     kGoAgainTune,
                                     "ShowMessages ||Tumbrix!|Go Again!|",
                                 }));
  EXPECT_EQ(game.state.turn, 1);
  EXPECT_EQ(game.state.board[7], Stones({0, 3}));

  // The pit is marked while still full, then emptied before it is repainted; each sown stone
  // joins its position only once its mark has gone.
  const auto& requests = game.recorder.requests();
  // Each request keeps the board as it stood at that moment, and the index counts the log lines
  // above from 0. Request 7 draws the stone at 10 and request 9 removes the mark, both with three
  // stones still there; request 10, the next mark, is the first to see four.
  EXPECT_EQ(requests[1].board[9].size(), 5u);
  EXPECT_TRUE(requests[2].board[9].empty());
  EXPECT_EQ(requests[7].board[10].size(), 3u);
  EXPECT_EQ(requests[9].board[10].size(), 3u);
  EXPECT_EQ(requests[10].board[10].size(), 4u);
  // Request 26 is the tune, so the store already holds its second stone when the extra move is
  // announced.
  EXPECT_EQ(requests[26].board[7].size(), 2u);
}

TEST(PlayMove, SoundOffDropsTheSweepAndTheTuneButKeepsEveryPause) {
  std::vector<std::string> logs[2];
  for (std::int16_t sound = 0; sound <= 1; ++sound) {
    TestGame game;
    game.state.settings.SoundEnabled() = sound;
    // The single stone in pit 13 goes straight into store 7, so one short move has both sounds in
    // it: the sweep on lifting and the tune for the extra move.
    game.state.board = BoardWithCounts({0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 1});
    PlayMove(game.context, 13);
    logs[sound] = game.recorder.Log();
  }
  std::vector<std::string> silent = logs[1];
  // Only the two sound lines are taken out. Everything else, pauses included, must match the
  // silent run line for line.
  std::erase_if(silent, [](const std::string& line) {
    return line == "PlayPickUpSweep" || line == kGoAgainTune;
  });
  // Without this count the comparison below would also pass if neither sound had been requested in
  // the first place.
  EXPECT_EQ(logs[1].size(), silent.size() + 2);
  EXPECT_EQ(logs[0], silent);
}

struct MoveCase {
  const char* name;
  PositionCounts before;
  PositionIndex pit;
  PositionCounts after;
  // The side to move after the move: 1 or -1.
  std::int16_t turn;
  // Every panel shown during the move, in order. A capture has three, because its message is
  // cleared again at the end.
  std::vector<Panel> panels;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class PlayMoveOutcome : public ::testing::TestWithParam<MoveCase> {};

TEST_P(PlayMoveOutcome, LeavesTheBoardTurnAndPanel) {
  const MoveCase& c = GetParam();
  TestGame game;
  game.state.board = BoardWithCounts(c.before);
  // Starting from the opposite of the expected turn makes a move that leaves the turn alone fail.
  // In the extra-move rows it is then nominally the other side's turn: pit 13 is played at -1 and
  // must end at 1, so the result follows the pit played.
  game.state.turn = static_cast<std::int16_t>(-c.turn);

  PlayMove(game.context, c.pit);

  EXPECT_EQ(CountsOf(game.state.board), c.after);
  // This guards the table too: a row whose two sets of counts have different totals cannot pass
  // both this check and the one above.
  EXPECT_EQ(TotalStones(game.state.board), TotalStones(BoardWithCounts(c.before)));
  EXPECT_EQ(game.state.turn, c.turn);
  EXPECT_EQ(game.recorder.ShownPanels(), c.panels);
  // The tune comes with the extra move, and only then.
  EXPECT_EQ(game.recorder.Count(RequestKind::PlayTune),
            static_cast<std::size_t>(std::count(c.panels.begin(), c.panels.end(), kGoAgain)));
}

// Facing pits are 7 apart, such as 4 and 11. In Side1CapturesTheFacingStones pit 9 sows into 10
// and the empty 11, so the five stones of pit 4 and the capturing one make 6 in store 7. A lap of
// thirteen from pit 10 passes over store 0 and ends in pit 10 itself, empty since the lift. Pit 3
// faces it and has grown from 2 to 3, so store 7 gets one stone in passing and 3 + 1 by capture, 5
// in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayMoveOutcome,
    ::testing::Values(MoveCase{"Side1LastStoneInOwnStoreMovesAgain",
                               {0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 1},
                               13,
                               {0, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 0},
                               1,
                               {kBlank, kGoAgain}},
                      MoveCase{"Side0LastStoneInOwnStoreMovesAgain",
                               {0, 1, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2},
                               1,
                               {1, 0, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2},
                               -1,
                               {kBlank, kGoAgain}},
                      MoveCase{"Side0SowsPastItsStoreIntoTheLowerRow",
                               {0, 2, 3, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2},
                               2,
                               {1, 3, 0, 2, 2, 2, 2, 0, 3, 2, 2, 2, 2, 2},
                               1,
                               {kBlank}},
                      MoveCase{"Side1SowsPastItsStoreIntoTheUpperRow",
                               {0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 3, 2},
                               12,
                               {0, 2, 2, 2, 2, 2, 3, 1, 2, 2, 2, 2, 0, 3},
                               -1,
                               {kBlank}},
                      MoveCase{"Side0PassesOverTheRightStore",
                               {0, 8, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2},
                               1,
                               {1, 0, 2, 2, 2, 2, 3, 0, 3, 3, 3, 3, 3, 3},
                               1,
                               {kBlank}},
                      MoveCase{"Side1PassesOverTheLeftStore",
                               {0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 8},
                               13,
                               {0, 3, 3, 3, 3, 3, 3, 1, 3, 2, 2, 2, 2, 0},
                               -1,
                               {kBlank}},
                      MoveCase{"Side1CapturesTheFacingStones",
                               {0, 2, 2, 2, 5, 2, 2, 0, 2, 2, 2, 0, 2, 2},
                               9,
                               {0, 2, 2, 2, 0, 2, 2, 6, 2, 0, 3, 0, 2, 2},
                               -1,
                               {kBlank, kCapture, kBlank}},
                      MoveCase{"NoCaptureWhenTheFacingPitIsEmpty",
                               {0, 2, 2, 2, 0, 2, 2, 0, 2, 2, 2, 0, 2, 2},
                               9,
                               {0, 2, 2, 2, 0, 2, 2, 0, 2, 0, 3, 1, 2, 2},
                               -1,
                               {kBlank}},
                      MoveCase{"Side0CapturesTheFacingStones",
                               {0, 0, 2, 2, 2, 2, 2, 0, 4, 2, 2, 2, 2, 2},
                               3,
                               {5, 0, 3, 0, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2},
                               1,
                               {kBlank, kCapture, kBlank}},
                      MoveCase{"NoCaptureInAnEmptyPitOfTheOtherSide",
                               {0, 3, 2, 2, 2, 2, 2, 0, 2, 0, 2, 2, 2, 2},
                               1,
                               {1, 0, 2, 2, 2, 2, 2, 0, 3, 1, 2, 2, 2, 2},
                               1,
                               {kBlank}},
                      MoveCase{"NoCaptureInAPitThatHeldStones",
                               {0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2},
                               8,
                               {0, 2, 2, 2, 2, 2, 2, 0, 0, 3, 3, 2, 2, 2},
                               -1,
                               {kBlank}},
                      MoveCase{"Side1LapOfThirteenLandsInTheEmptiedPitAndCaptures",
                               {0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 13, 2, 2, 2},
                               10,
                               {0, 3, 3, 0, 3, 3, 3, 5, 3, 3, 0, 3, 3, 3},
                               -1,
                               {kBlank, kCapture, kBlank}},
                      MoveCase{"Side0LapOfThirteenLandsInTheEmptiedPitAndCaptures",
                               {0, 2, 2, 2, 13, 2, 2, 0, 2, 2, 2, 2, 2, 2},
                               4,
                               {5, 3, 3, 3, 0, 3, 3, 0, 3, 3, 3, 0, 3, 3},
                               1,
                               {kBlank, kCapture, kBlank}}),
    testing::CaseName());

TEST(PlayMove, StonesKeepTheirColoursAndAreSownLastLiftedFirst) {
  TestGame game;
  game.state.board = BoardWithCounts({0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 1, 2, 2});
  game.state.board[8] = Stones({0, 1, 2});
  // A stone already in pit 11 means the last sown stone stays there instead of capturing.
  game.state.board[11] = Stones({3});

  PlayMove(game.context, 8);

  // Pit 8 gives up 2, then 1, then 0, and the 0 goes behind the 3 already in pit 11.
  EXPECT_EQ(game.state.board[9], Stones({2}));
  EXPECT_EQ(game.state.board[10], Stones({1}));
  EXPECT_EQ(game.state.board[11], Stones({3, 0}));
}

TEST(PlayMove, CaptureTakesTheFacingStonesLastFirstThenTheCapturingStone) {
  TestGame game;
  // Pits 4 and 9 are filled with coloured stones below. Pit 11 stays empty so that the second
  // stone from pit 9 lands there and captures from pit 4.
  game.state.board = BoardWithCounts({0, 2, 2, 2, 0, 2, 2, 3, 2, 0, 2, 0, 2, 2});
  game.state.board[4] = Stones({0, 1, 2, 3, 0});
  game.state.board[9] = Stones({1, 2});

  PlayMove(game.context, 9);

  const std::vector<std::string> log = game.recorder.Log();
  // The number must equal the length of the list below, which begins where the mark leaves the
  // last sown stone.
  const std::vector<std::string> tail(log.end() - 16, log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "HighlightPosition 11 off",
                      "ShowMessages ||Capture!||",
                      "HighlightPosition 11 on",
                      "HighlightPosition 4 on",
                      "Pause 0.25",
                      "DrawEmptyPosition 4",
                      "DrawStone 7 colour 0",
                      "DrawStone 7 colour 3",
                      "DrawStone 7 colour 2",
                      "DrawStone 7 colour 1",
                      "DrawStone 7 colour 0",
                      "DrawEmptyPosition 11",
                      "DrawStone 7 colour 1",
                      "HighlightPosition 11 off",
                      "HighlightPosition 4 off",
                      "ShowMessages ||||",
                  }));
  // Three stones of colour 0 were there before. Pit 4 follows from back to front as 0, 3, 2, 1, 0,
  // and the capturing 1 comes last, nine in all.
  EXPECT_EQ(game.state.board[7], Stones({0, 0, 0, 0, 3, 2, 1, 0, 1}));
  // A capture fills the store but earns no extra move.
  EXPECT_EQ(game.state.turn, -1);
}

}  // namespace
}  // namespace tumbrix
