#include "support/soak.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "controls/action_codes.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shell/program.h"
#include "shell/screen_regions.h"
#include "shell/stream_console.h"
#include "view/control_layout.h"
#include "view/pit_layout.h"

namespace tumbrix::testing {

namespace {

std::size_t TotalStones(const Board& board) {
  std::size_t total = 0;
  for (const PitContents& position : board) total += position.size();
  return total;
}

// Stores are left out, so a finished game with its stones in the stores counts as empty.
bool PitsEmpty(const Board& board) {
  for (PositionIndex p = 0; p < kPositionCount; ++p) {
    if (!IsStore(p) && !board[p].empty()) return false;
  }
  return true;
}

bool FreshDeal(const Board& board, std::size_t stones_per_pit) {
  for (PositionIndex p = 0; p < kPositionCount; ++p) {
    if (board[p].size() != (IsStore(p) ? 0 : stones_per_pit)) return false;
  }
  return true;
}

// Chooses and schedules the input of one pass.
class RandomPlayer {
 public:
  RandomPlayer(std::uint64_t seed, platform::HeadlessPlatform& platform)
      : random_(static_cast<double>(seed)), platform_(platform) {}

  // Returns whether the input asks for a new game.
  bool Act(const GameState& state) {
    const double now = platform_.elapsed_seconds();
    // A finished game is mostly followed by a new one; an unfinished one mostly by a move.
    if (PitsEmpty(state.board) && Chance(0.5)) return NewGame(now);
    // Per thousand passes: mostly moves, some control changes, a rare new game mid-game.
    const int roll = Below(1000);
    if (roll < 600) {
      const PositionIndex pit = RandomPit(state.turn == 1 ? 1 : 0);
      Press(now, platform::kLeftButton, PointInPit(pit));
    } else if (roll < 670) {
      Press(now, platform::kRightButton, PointInPit(RandomPit(Below(2))));
    } else if (roll < 700) {
      Press(now, platform::kRightButton, PointIn(kCountReadoutSwitch));
    } else if (roll < 740) {
      Press(now, platform::kLeftButton, PointIn(OptionBoxRect(Below(kOptionBoxes))));
    } else if (roll < 770) {
      // On the button's row, well inside its disc.
      const int reach = kStonesPerPitClickRadius / 2;
      Press(now, platform::kLeftButton,
            {StonesPerPitCentreX(Below(kMostStonesPerPit - kFewestStonesPerPit + 1)) - reach +
                 Below(2 * reach + 1),
             kStonesPerPitCentreY});
    } else if (roll < 773) {
      return NewGame(now);
    } else if (roll < 820) {
      platform_.ScheduleKey(now, RandomKey());
    } else if (roll < 860) {
      const int button = Below(2);
      const Point point = AnyPointButTheButtons(Chance(0.5));
      Press(now, button, point);
    }
    // Otherwise nothing: the pass rests until the next input or a second.
    return false;
  }

 private:
  struct Point {
    int x;
    int y;
  };

  double Uniform() { return random_.NextUniform(); }
  // The cap holds the result at bound - 1 should the product round up to bound.
  int Below(int bound) { return std::min(bound - 1, static_cast<int>(Uniform() * bound)); }
  bool Chance(double probability) { return Uniform() < probability; }

  void Press(double now, int button, Point point) {
    platform_.ScheduleButtonPress(now, button, point.x, point.y);
  }

  bool NewGame(double now) {
    if (Chance(0.5)) {
      platform_.ScheduleKey(now, " ");
    } else {
      Press(now, platform::kLeftButton, PointIn(kNewGameButton));
    }
    return true;
  }

  PositionIndex RandomPit(int side) { return static_cast<PositionIndex>(7 * side + 1 + Below(6)); }

  // Anywhere in the rectangle, its edges included.
  Point PointIn(const ControlRect& rect) {
    return {rect.left + Below(rect.right - rect.left + 1),
            rect.top + Below(rect.bottom - rect.top + 1)};
  }
  Point PointInPit(PositionIndex pit) { return PointIn(PitRect(pit)); }

  // Keys that change nothing: a space is a new game and Esc ends the program.
  std::string RandomKey() {
    switch (Below(3)) {
      case 0:
        return std::string(1, static_cast<char>('a' + Below(26)));
      case 1:
        return "\r";
      default:
        // The braces build a two-byte string; a literal starting with a zero byte would convert to
        // an empty one.
        return std::string{'\0', static_cast<char>(1 + Below(127))};
    }
  }

  // New game and quit come from their own branches.
  Point AnyPointButTheButtons(bool on_screen) {
    for (;;) {
      Point point{};
      if (on_screen) {
        point = {Below(platform::kScreenWidth), Below(platform::kScreenHeight)};
      } else {
        const auto any = [this] {
          // Covers the whole int range: 0.5 gives 2147483648 - 2147483648 = 0. The scaled number
          // needs 64 bits before the shift down.
          return static_cast<int>(static_cast<std::int64_t>(Uniform() * 4294967296.0) +
                                  std::numeric_limits<int>::min());
        };
        point = {any(), any()};
      }
      if (!InPushButton(point.x, point.y)) return point;
    }
  }

  RandomGenerator random_;
  platform::HeadlessPlatform& platform_;
};

}  // namespace

SoakReport RunSoak(std::uint64_t seed, const std::function<bool(const SoakReport&)>& keep_going) {
  SoakReport report;
  platform::HeadlessOptions options;
  // Input is scheduled one pass at a time, so a script with nothing left is normal here.
  options.escape_when_script_ends = false;
  platform::HeadlessPlatform platform(options);
  std::ostringstream console, errors;
  StreamConsole console_sink(console);
  StreamConsole errors_sink(errors);
  Program program(platform, console_sink, errors_sink);
  if (program.StartUp()) {
    report.fault = "start-up failed: " + console.str() + errors.str();
    return report;
  }
  RandomPlayer player(seed, platform);
  const GameState& state = program.state();
  std::size_t stones = TotalStones(state.board);

  const auto check = [&](bool new_game_asked) -> std::string {
    const Board& board = state.board;
    for (const PitContents& position : board) {
      for (const char stone : position) {
        // Through unsigned char a byte such as 0xFF becomes 255 and fails the test, where a signed
        // char would give -1 and pass.
        const int colour = static_cast<unsigned char>(stone);
        if (colour >= kStoneColourCount) return "a stone of colour " + std::to_string(colour);
      }
    }
    if (state.turn != 1 && state.turn != -1) return "turn " + std::to_string(state.turn);
    const int per_pit = state.settings.StonesPerPit();
    if (per_pit < 3 || per_pit > 6) return std::to_string(per_pit) + " stones per pit";
    const std::size_t total = TotalStones(board);
    // The captured total is the one after the last pass. It may change only when a new game was
    // asked for and the board is a fresh deal, such as 36 stones becoming 48 when the count goes
    // from 3 to 4 in twelve pits.
    if (total != stones) {
      if (!new_game_asked) {
        return std::to_string(stones) + " stones became " + std::to_string(total);
      }
      if (!FreshDeal(board, static_cast<std::size_t>(per_pit))) {
        return "a new game without a deal of " + std::to_string(per_pit) + " to every pit";
      }
    }
    return "";
  };

  while (report.fault.empty() && keep_going(report)) {
    // Read before the pass, which may change the turn. In the next condition Act stays on the left
    // of the &&, since it must schedule its input even when the answer is dropped.
    const bool computer_to_move = state.computer_in_game != 0 && state.turn == -1;
    // The pass in which the computer moves drops what was typed or pressed.
    const bool new_game_asked = player.Act(state) && !computer_to_move;
    const Board before = state.board;
    if (!program.RunPass()) {
      report.fault = "the program ended without Esc";
      break;
    }
    // Counted before the check, so a failed check names its own pass, starting from 1.
    ++report.passes;
    report.fault = check(new_game_asked);
    if (!report.fault.empty()) break;
    const bool dealt =
        new_game_asked &&
        FreshDeal(state.board, static_cast<std::size_t>(state.settings.StonesPerPit()));
    if (dealt) {
      ++report.games_started;
    } else if (state.board != before) {
      ++report.moves;
      if (PitsEmpty(state.board)) ++report.games_finished;
    }
    // The next pass is measured against this total, which a new deal may have changed.
    stones = TotalStones(state.board);
    report.virtual_seconds = platform.elapsed_seconds();
  }
  if (!report.fault.empty()) {
    report.fault +=
        " (seed " + std::to_string(seed) + ", pass " + std::to_string(report.passes) + ")";
    return report;
  }

  // Esc ends the program; a pass in which the computer moves drops it, so it is typed again.
  bool ended = false;
  for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
    platform.ScheduleKey(platform.elapsed_seconds(), "\x1b");
    ended = !program.RunPass();
  }
  if (!ended) report.fault = "Esc did not end the program";
  // A report from the program replaces the Esc fault set above.
  if (!console.str().empty() || !errors.str().empty()) {
    report.fault = "the program reported: " + console.str() + errors.str();
  }
  report.virtual_seconds = platform.elapsed_seconds();
  return report;
}

}  // namespace tumbrix::testing
