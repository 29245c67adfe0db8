// The computer's level reaching the game: a level named on the command line ticks the
// computer-opponent box at start-up and the computer plays at it; none named starts the game as
// it always did. A level the page hands the running game ticks the box as its toggle does and
// has the computer play, in the game in progress or in a new one. At 3 stones a pit the three
// levels open a game each with a pit of its own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/action_codes.h"
#include "session.h"
#include "shell/command_line.h"
#include "support/case_name.h"

namespace tumbrix::testing {
namespace {

constexpr int kComputerOpponentBox = 4;
constexpr int kComputerFirstBox = 5;
constexpr int kLightMagenta = 13;
constexpr int kWhite = 15;

// A session of the program started as the command line `arguments` starts it.
struct CommandLineSession {
  explicit CommandLineSession(const std::vector<std::string_view>& arguments)
      : command_line(ParseCommandLine(arguments)) {
    EXPECT_EQ(command_line.request, CommandLine::Request::kPlay) << command_line.problem;
    program.emplace(platform, console_sink, errors_sink, command_line.computer_level);
  }

  bool Pass() { return program->RunPass(); }
  void Press(Point point) {
    platform.headless().ScheduleButtonPress(platform.headless().elapsed_seconds(),
                                            platform::kLeftButton, point.x, point.y);
  }
  bool Click(Point point) {
    Press(point);
    return Pass();
  }
  // Space: a new game, dealt in one pass.
  bool NewGame() {
    platform.headless().ScheduleKey(platform.headless().elapsed_seconds(), " ");
    return Pass();
  }
  const GameState& state() const { return program->state(); }

  CommandLine command_line;
  SessionPlatform platform{ScriptedOnly()};
  std::ostringstream console;
  std::ostringstream errors;
  StreamConsole console_sink{console};
  StreamConsole errors_sink{errors};
  std::optional<Program> program;
};

// The upper-row pits that are empty.
std::vector<int> EmptyUpperPits(const GameState& state) {
  std::vector<int> empty;
  for (int pit = 1; pit <= 6; ++pit)
    if (state.board[pit].empty()) empty.push_back(pit);
  return empty;
}

// The pass in which the computer opens a freshly dealt game: the pit it emptied.
std::vector<int> ComputersOpening(CommandLineSession& session) {
  EXPECT_EQ(session.state().computer_in_game, 1);
  EXPECT_EQ(session.state().turn, -1) << "the computer is not to move";
  EXPECT_EQ(EmptyUpperPits(session.state()), std::vector<int>{}) << "no fresh deal";
  EXPECT_TRUE(session.Pass());
  return EmptyUpperPits(session.state());
}

struct NamedLevelCase {
  std::string name;
  std::vector<std::string_view> arguments;
  bool box_ticked;  // at start-up
  int opening_pit;  // the computer's first pit at 3 stones a pit, moving first
};

void PrintTo(const NamedLevelCase& c, std::ostream* out) { *out << c.name; }

class NamedLevelTest : public ::testing::TestWithParam<NamedLevelCase> {
 protected:
  ProgramFolder folder_;
};

TEST_P(NamedLevelTest, TicksTheBoxAtStartUpAndTheComputerPlaysAtIt) {
  const NamedLevelCase& c = GetParam();
  folder_.CopyDefaultPicture();
  CommandLineSession session(c.arguments);
  ASSERT_FALSE(session.program->StartUp().has_value()) << session.console.str();
  // Ticked silently, marked as the box's toggle marks it; left as the picture has it otherwise.
  const platform::Screen& screen = session.platform.screen();
  EXPECT_EQ(session.state().settings.ComputerOpponent(), c.box_ticked ? 1 : 0);
  if (c.box_ticked) {
    EXPECT_EQ(CrossColours(screen, kComputerOpponentBox), std::vector<int>{kLightMagenta});
    EXPECT_EQ(OutlineColours(screen, 180, 400, 195, 415), std::vector<int>{kWhite});
  } else {
    EXPECT_NE(CrossColours(screen, kComputerOpponentBox), std::vector<int>{kLightMagenta});
  }
  EXPECT_EQ(session.platform.headless().tone_log().size(), 0u) << "start-up made a sound";
  EXPECT_EQ(session.state().computer_in_game, 0) << "no game is dealt at start-up";

  if (!c.box_ticked) {
    ASSERT_TRUE(session.Click(OptionBox(kComputerOpponentBox)));
  }
  ASSERT_TRUE(session.Click(OptionBox(kComputerFirstBox)));
  ASSERT_TRUE(session.NewGame());
  EXPECT_EQ(ComputersOpening(session), std::vector<int>{c.opening_pit});
}

INSTANTIATE_TEST_SUITE_P(Levels, NamedLevelTest,
                         ::testing::Values(
                             // The game's own computer takes the extra move of the third pit.
                             NamedLevelCase{"NoneNamed", {}, false, 3},
                             NamedLevelCase{"Classic", {"--computer=classic"}, true, 3},
                             NamedLevelCase{"Good", {"--computer", "good"}, true, 1},
                             // Only the second pit keeps the win.
                             NamedLevelCase{"Strong", {"--computer=strong"}, true, 2},
                             NamedLevelCase{
                                 "LastOfTwo", {"--computer=good", "--computer=strong"}, true, 2}),
                         CaseName());

// What the game holds when the page hands it a level.
enum class Before {
  kUndealt,           // the picture as start-up leaves it
  kBoxTickedUndealt,  // the box ticked, no game yet
  kTwoPlayersGame,    // a game between two people, Player #1 having moved
  kComputersGame,     // a game against the computer, not yet opened by it
};

struct HandedLevelCase {
  std::string name;
  Before before;
  ComputerLevel level;
  bool new_game;    // whether a new game starts against the computer
  int opening_pit;  // the computer's first pit
};

void PrintTo(const HandedLevelCase& c, std::ostream* out) { *out << c.name; }

class HandedLevelTest : public ::testing::TestWithParam<HandedLevelCase> {
 protected:
  ProgramFolder folder_;
};

TEST_P(HandedLevelTest, TicksTheBoxAndTheComputerPlaysAtIt) {
  const HandedLevelCase& c = GetParam();
  folder_.CopyDefaultPicture();
  CommandLineSession session({});
  ASSERT_FALSE(session.program->StartUp().has_value()) << session.console.str();
  const platform::Screen& screen = session.platform.screen();
  switch (c.before) {
    case Before::kUndealt:
      break;
    case Before::kBoxTickedUndealt:
      ASSERT_TRUE(session.Click(OptionBox(kComputerOpponentBox)));
      break;
    case Before::kTwoPlayersGame:
      ASSERT_TRUE(session.NewGame());
      ASSERT_TRUE(session.Click(PitCentre(9)));
      ASSERT_EQ(session.state().turn, -1);
      break;
    case Before::kComputersGame:
      ASSERT_TRUE(session.Click(OptionBox(kComputerOpponentBox)));
      ASSERT_TRUE(session.Click(OptionBox(kComputerFirstBox)));
      ASSERT_TRUE(session.NewGame());
      break;
  }
  const bool box_was_ticked = session.state().settings.ComputerOpponent() != 0;
  const Board board_before = session.state().board;
  const std::size_t tones_before = session.platform.headless().tone_log().size();

  session.program->PlayComputer(c.level);
  EXPECT_EQ(session.state().settings.ComputerOpponent(), 1);
  EXPECT_EQ(CrossColours(screen, kComputerOpponentBox), std::vector<int>{kLightMagenta});
  EXPECT_EQ(OutlineColours(screen, 180, 400, 195, 415), std::vector<int>{kWhite});
  // The toggle's warble, the button's click and the deal's stones sound; nothing else does.
  EXPECT_EQ(session.platform.headless().tone_log().size() > tones_before,
            !box_was_ticked || c.new_game);
  EXPECT_EQ(session.state().computer_in_game, 1);
  if (!c.new_game) {
    EXPECT_EQ(session.state().board, board_before) << "the game in progress was not kept";
  } else {
    EXPECT_EQ(EmptyUpperPits(session.state()), std::vector<int>{}) << "no new deal";
    // Player #1 opens the new game, as the fifth box says; then the computer opens it.
    ASSERT_EQ(session.state().turn, 1);
    ASSERT_TRUE(session.Click(OptionBox(kComputerFirstBox)));
    ASSERT_TRUE(session.NewGame());
  }
  EXPECT_EQ(ComputersOpening(session), std::vector<int>{c.opening_pit});
}

INSTANTIATE_TEST_SUITE_P(
    Levels, HandedLevelTest,
    ::testing::Values(HandedLevelCase{"StrongOnTheUndealtPicture", Before::kUndealt,
                                      ComputerLevel::kStrong, true, 2},
                      HandedLevelCase{"GoodWithTheBoxTickedAndNoGame", Before::kBoxTickedUndealt,
                                      ComputerLevel::kGood, true, 1},
                      HandedLevelCase{"ClassicInsteadOfTwoPlayers", Before::kTwoPlayersGame,
                                      ComputerLevel::kClassic, true, 3},
                      HandedLevelCase{"StrongInTheComputersGameInProgress", Before::kComputersGame,
                                      ComputerLevel::kStrong, false, 2},
                      HandedLevelCase{"GoodInTheComputersGameInProgress", Before::kComputersGame,
                                      ComputerLevel::kGood, false, 1}),
    CaseName());

}  // namespace
}  // namespace tumbrix::testing
