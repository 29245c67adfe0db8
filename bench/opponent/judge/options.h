// What the bench judges and how much of it: the driver's options, and the command that starts
// each level.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace judge {

struct Options {
  std::string choose;               // the levels' command
  std::vector<std::string> levels;  // as the choose command names them
  std::string greedy;               // the yardstick chooser, shown as "greedy"
  int table_stones = 20;
  std::string cache_folder = ".";
  int workers = 8;
  int small_sample = 400;      // positions with 8-30 stones left
  int large_sample = 200;      // positions with 31-44 stones left
  int games = 100;             // per pairing, stones a pit and seat
  int strong_good_games = 25;  // strong against good: both search, the slowest games
  int other_games = 100;    // good against classic, classic against classic, greedy against classic
  int timing_games = 3;     // games per stones a pit whose first plies are timed
  std::string wasm_runner;  // runs the browser engine's build: RUNNER LEVEL < positions
  std::string out;
  int table_bits = 23;
  bool check_four = false;  // also solve the start with 4 stones a pit (minutes)
};

// The options from `first` on; nullopt, with a message on standard error, for a bad one.
std::optional<Options> ParseOptions(int first, int argc, char** argv);

// The command of a level: the yardstick's own, or the choose command with the level's name (and
// for classic, which draws lots, a seed).
std::vector<std::string> CommandOf(const Options& options, const std::string& level, int seed);

// The endgame table's file in the cache folder.
std::string EndgameFile(const Options& options);

}  // namespace judge
