// The driver of bench/opponent/run: judges the levels' choices against perfect play, plays them
// against each other, times their moves and reads their memory, each level only through its
// choose command kept open as a co-process. Prints one markdown table and writes it to a file.
//
//   tumbrix_opponent_judge bench --choose CMD --levels a,b [options]   the bench's table
//   tumbrix_opponent_judge start STONES [--table N] [--cache DIR]      the solver on the start
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "exact_solver.h"
#include "judge_board.h"
#include "judging.h"
#include "move_times.h"
#include "options.h"
#include "report.h"
#include "tournaments.h"

namespace judge {
namespace {

int RunBench(const Options& options) {
  const auto start = Clock::now();
  std::vector<Row> rows;
  std::vector<std::string> levels = options.levels;
  if (!options.greedy.empty()) levels.push_back("greedy");

  auto step = Clock::now();
  const EndgameTable table(options.table_stones, options.workers, EndgameFile(options));
  std::fprintf(stderr, "endgame table of up to %d stones: %zu positions, %s in %.0f s\n",
               options.table_stones, table.size(), table.was_computed() ? "computed" : "read",
               SecondsSince(step));
  {
    ExactSolver solver(table, options.table_bits);
    step = Clock::now();
    const int three = solver.Value(StartPosition(3));
    rows.push_back({"judge: start with 3 a pit, perfect play",
                    Format("%+d (%.1f s)", three, SecondsSince(step)), "+2",
                    three == 2 ? "met" : "missed"});
    if (options.check_four) {
      step = Clock::now();
      const int four = solver.Value(StartPosition(4));
      rows.push_back({"judge: start with 4 a pit, perfect play",
                      Format("%+d (%.0f s)", four, SecondsSince(step)), "+8",
                      four == 8 ? "met" : "missed"});
    }
  }
  step = Clock::now();
  JudgeChoices(options, table, levels, rows);
  const double judge_seconds = SecondsSince(step);
  step = Clock::now();
  PlayTournaments(options, levels, rows);
  const double games_seconds = SecondsSince(step);
  step = Clock::now();
  TimeMoves(options, levels, rows);
  const double time_seconds = SecondsSince(step);

  std::string text = TableText(rows);
  double load[3] = {0, 0, 0};
  if (std::ifstream loadavg("/proc/loadavg"); loadavg) loadavg >> load[0] >> load[1] >> load[2];
  text += Format(
      "\nJudged positions: %d with 8-30 stones left, %d with 31-44 (one of each kind at most per "
      "game, each position once, only positions with two or more moves). Endgame table: up to %d "
      "stones. Took %.0f s: "
      "judging %.0f s, games %.0f s, timing %.0f s; %d workers, load average %.1f at the end.\n",
      options.small_sample, options.large_sample, options.table_stones, SecondsSince(start),
      judge_seconds, games_seconds, time_seconds, options.workers, load[0]);
  std::cout << text;
  if (!options.out.empty()) std::ofstream(options.out) << text;
  return 0;
}

// Perfect play from the start, as a check of the solver.
int SolveStart(const Options& options, int stones_per_pit) {
  const EndgameTable table(options.table_stones, options.workers, EndgameFile(options));
  ExactSolver solver(table, 24);
  const auto start = Clock::now();
  const int value = solver.Value(StartPosition(stones_per_pit));
  std::printf("start with %d a pit: %+d under perfect play, %llu nodes, %.1f s\n", stones_per_pit,
              value, static_cast<unsigned long long>(solver.nodes()), SecondsSince(start));
  return 0;
}

}  // namespace
}  // namespace judge

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool is_start = mode == "start" && argc > 2;
  if (mode == "bench" || is_start) {
    const auto options = judge::ParseOptions(is_start ? 3 : 2, argc, argv);
    if (!options) return 2;
    return is_start ? judge::SolveStart(*options, std::atoi(argv[2])) : judge::RunBench(*options);
  }
  std::cerr
      << "usage: " << argv[0]
      << " bench --choose CMD --levels a,b [--greedy CMD] [--table N] [--cache DIR]"
         " [--workers N] [--small N] [--large N] [--games N] [--wasm-runner CMD] [--out FILE]\n"
         "       "
      << argv[0] << " start STONES [--table N] [--cache DIR]\n";
  return 2;
}
