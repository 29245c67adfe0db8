#include "opponent/move_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.h"
#include "support/test_game.h"

namespace tumbrix {
namespace {

using testing::RotationDraw;
using testing::Stones;
using testing::TestGame;

struct ChoiceCase {
  const char* name;
  // Changes to a board on which side 0's pits hold 7 stones (a count that fits no rule) and
  // side 1's pits 1 stone each.
  std::vector<std::pair<int, int>> counts;
  int r;  // the rotation drawn, 0-6
  PositionIndex expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class ChooseComputerMoveCase : public ::testing::TestWithParam<ChoiceCase> {};

// The stores take no part in the choice: every case holds whatever they hold.
constexpr std::pair<int, int> kStoreFillings[] = {{0, 0}, {0, 9}, {5, 0}, {5, 9}};

TEST_P(ChooseComputerMoveCase, PicksThePit) {
  const ChoiceCase& c = GetParam();
  for (const auto& [store0, store7] : kStoreFillings) {
    SCOPED_TRACE("stores " + std::to_string(store0) + " and " + std::to_string(store7));
    TestGame game;
    for (int pit = 1; pit <= 6; ++pit) game.state.board[pit] = Stones(7);
    for (int pit = 8; pit <= 13; ++pit) game.state.board[pit] = Stones(1);
    for (const auto& [position, count] : c.counts) game.state.board[position] = Stones(count);
    game.state.board[0] = Stones(store0);
    game.state.board[7] = Stones(store7);
    const Board before = game.state.board;
    game.random.Append(RotationDraw(c.r));

    EXPECT_EQ(ChooseComputerMove(game.context), c.expected);
    EXPECT_EQ(game.state.board, before);
    EXPECT_EQ(game.random.draws(), 1u);
  }
}

// Sowing runs towards position 0, so pit 3 with 3 ends in the store, and so does pit 4 with 17, a
// lap being 13 positions. In Capture, pit 5 with 2 lands on empty pit 3, which faces pit 10. An
// extra move goes before a capture only from a pit lower than the landing pit: pit 2 beats this
// capture, pit 4 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseComputerMoveCase,
    ::testing::Values(
        ChoiceCase{"ExtraMove", {{3, 3}}, 0, 3},
        ChoiceCase{"ExtraMoveAfterAFullLap", {{4, 17}}, 0, 4},
        ChoiceCase{"LowerOfTwoExtraMoves", {{2, 2}, {5, 5}}, 0, 2},
        ChoiceCase{"Capture", {{5, 2}, {3, 0}}, 0, 5},
        ChoiceCase{"ExtraMoveBelowTheLandingPitFirst", {{5, 2}, {3, 0}, {2, 2}}, 0, 2},
        ChoiceCase{"ExtraMoveAboveTheLandingPitWaits", {{5, 2}, {3, 0}, {4, 4}}, 0, 5},
        ChoiceCase{"ExtraMoveFromPit1BeforeCapture", {{5, 2}, {3, 0}, {1, 1}}, 0, 1},
        ChoiceCase{"ExtraMoveNotBelowTheLandingPit",
                   {{6, 5}, {1, 0}, {3, 3}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}},
                   0,
                   6},
        ChoiceCase{
            "LowerOfTwoCapturesAndEmptyPitsNeverCount", {{6, 1}, {5, 0}, {4, 2}, {2, 0}}, 0, 4},
        ChoiceCase{"NoCaptureOfAnEmptyFacingPit", {{5, 2}, {3, 0}, {10, 0}}, 0, 6},
        ChoiceCase{"LandingAfterTheStoreIsNotACapture", {{1, 8}, {6, 0}}, 0, 5},
        ChoiceCase{"ThirteenStonesFitNoRule", {{3, 13}}, 0, 6},
        ChoiceCase{"NoPitLeft", {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, 3, 0},
        // The rotation: start s = r mod 6 + 1, the last non-empty pit going round from s.
        ChoiceCase{"Rotation0", {}, 0, 6}, ChoiceCase{"Rotation1", {}, 1, 1},
        ChoiceCase{"Rotation2", {}, 2, 2}, ChoiceCase{"Rotation3", {}, 3, 3},
        ChoiceCase{"Rotation4", {}, 4, 4}, ChoiceCase{"Rotation5", {}, 5, 5},
        ChoiceCase{"Rotation6", {}, 6, 6}, ChoiceCase{"RotationSkipsAnEmptyPit", {{2, 0}}, 2, 1},
        ChoiceCase{"RotationWrapsFromPit1ToPit6", {{1, 0}, {2, 0}}, 2, 6}),
    testing::CaseName());

TEST(ChooseComputerMove, ShowsThinkingPausesThenDrawsOneNumber) {
  TestGame game;
  game.state.board[4] = Stones(2);
  game.state.board[12] = Stones(1);
  game.random.Append(0.999);

  EXPECT_EQ(ChooseComputerMove(game.context), 4);

  EXPECT_EQ(game.recorder.Log(), (std::vector<std::string>{"ShowMessages ||Thinking....||",
                                                           "Pause 1", "RandomDraw 0.999"}));
  // The thinking message is shown without being kept in the state's panel.
  EXPECT_EQ(game.state.message_panel.lines, (std::array<std::string, 4>{}));
}

}  // namespace
}  // namespace tumbrix
