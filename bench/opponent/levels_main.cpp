// The levels' figures from inside: time and nodes a move, and, with --verify, whether the move
// keeps the exact game value and the outcome (the moves' values by an exhaustive search).
//
//   tumbrix_opponent_levels positions COUNT SEED   positions from imperfect games, 3-6 a pit
//   tumbrix_opponent_levels time LEVEL [--verify]  < positions
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "opponent/move_choice.h"
#include "opponent/search.h"
#include "opponent/search_board.h"
#include "support/seeded_play.h"

namespace {

using tumbrix::search::Position;

// The tests' generator, so that the positions repeat on every machine.
using tumbrix::testing::SeededDraws;

// Writes the counts on one line, separated by spaces, in the order in which Time reads them back.
// The conversion to int makes the stream print numbers, since byte-sized counts would come out as
// characters.
void Print(const Position& position) {
  for (int k = 0; k < tumbrix::kPositionCount; ++k)
    std::cout << (k ? " " : "") << int{position.counts[k]};
  std::cout << "\n";
}

// Players of every strength: each game plays random moves with its own probability, else the
// move that gains the most stones now; one position of each game, taken at random, is printed.
int Positions(int count, std::uint64_t seed) {
  SeededDraws random{static_cast<double>(seed)};
  for (int printed = 0; printed < count; ++printed) {
    Position position;
    const int per_pit = 3 + random.Below(4);
    for (int pit = 0; pit < 6; ++pit) position.counts[pit] = position.counts[7 + pit] = per_pit;
    const int randomness = random.Below(100);
    std::vector<Position> seen;
    while (true) {
      seen.push_back(position);
      int choice = -1;
      if (random.Below(100) < randomness) {
        do choice = random.Below(6);
        while (position.counts[choice] == 0);
      } else {
        int best = -1000;
        for (int pit = 5; pit >= 0; --pit) {
          if (position.counts[pit] == 0) continue;
          Position after = position;
          const auto outcome = tumbrix::search::Play(after, pit);
          int gain = outcome == tumbrix::search::MoveOutcome::kTurnPasses
                         ? -tumbrix::search::StoreDifference(after)
                         : tumbrix::search::StoreDifference(after);
          if (outcome == tumbrix::search::MoveOutcome::kExtraMove) gain += 1;
          if (gain > best) best = gain, choice = pit;
        }
      }
      if (tumbrix::search::Play(position, choice) == tumbrix::search::MoveOutcome::kGameOver) break;
    }
    Print(seen[static_cast<std::size_t>(random.Below(static_cast<int>(seen.size())))]);
  }
  return 0;
}

// The exact value of playing `pit`, for the mover.
int ExactMoveValue(const Position& position, int pit) {
  Position after = position;
  const auto outcome = tumbrix::search::Play(after, pit);
  // A finished game has nothing to search, and its board is still in the mover's view, so the sign
  // stays.
  if (outcome == tumbrix::search::MoveOutcome::kGameOver)
    return tumbrix::search::StoreDifference(after);
  // The node budget is the largest 64-bit number, so in practice it never stops the search.
  tumbrix::search::Search search(after, {.max_depth = 250, .node_budget = ~0ULL, .table_bits = 22});
  search.RunToEnd();
  // After a passed turn the search speaks for the opponent, so its value changes sign; after an
  // extra move it already speaks for the mover.
  return outcome == tumbrix::search::MoveOutcome::kTurnPasses ? -search.value() : search.value();
}

int Sign(int value) { return (value > 0) - (value < 0); }

// Runs one search for each line of standard input and prints its figures, then a summary. A
// negative table_bits or a budget of 0 or less keeps the level's own limit.
int Time(tumbrix::ComputerLevel level, bool verify, int table_bits, long long budget) {
  auto limits = tumbrix::LevelSearchLimits(level);
  if (table_bits >= 0) limits.table_bits = table_bits;
  if (budget > 0) limits.node_budget = static_cast<std::uint64_t>(budget);
  std::vector<double> milliseconds;
  std::uint64_t total_nodes = 0;
  double total_seconds = 0;
  // By stones left in the pits: 8-30 and 31-44 (and the rest).
  int counted[3] = {};
  int kept_value[3] = {};
  int kept_outcome[3] = {};
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    Position position;
    for (auto& count : position.counts) {
      // Read as an int, because extraction into a byte would take a single character. Starting
      // from 0 makes a count missing at the end of the line read as 0.
      int value = 0;
      in >> value;
      count = static_cast<std::uint8_t>(value);
    }
    // The clock covers building the search as well as running it, and stops before any
    // verification, so --verify does not change what is measured.
    const auto start = std::chrono::steady_clock::now();
    tumbrix::search::Search search(position, limits);
    search.RunToEnd();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    milliseconds.push_back(seconds * 1000);
    total_nodes += search.nodes();
    total_seconds += seconds;
    int pit_stones = 0;
    // Adds up places 0 to 12 without the store at 6; the other store, at 13, lies beyond the loop.
    for (int k = 0; k < 13; ++k) pit_stones += k == 6 ? 0 : position.counts[k];
    std::cout << "stones " << pit_stones << " pit " << search.best_pit() << " value "
              << search.value() << (search.exact() ? " exact" : " depth-limited") << " depth "
              << search.completed_depth() << " nodes " << search.nodes() << " ms "
              << seconds * 1000;
    if (verify) {
      int best = -1000;
      int chosen = 0;
      // Every legal move gets its own exhaustive search, which can take far longer than the search
      // being judged.
      for (int pit = 0; pit < 6; ++pit) {
        if (position.counts[pit] == 0) continue;
        const int value = ExactMoveValue(position, pit);
        best = std::max(best, value);
        if (pit == search.best_pit()) chosen = value;
      }
      const int bucket = pit_stones >= 8 && pit_stones <= 30 ? 0 : pit_stones <= 44 ? 1 : 2;
      ++counted[bucket];
      // Compares values, not pits, so a different move of equal worth counts as kept.
      kept_value[bucket] += chosen == best;
      kept_outcome[bucket] += Sign(chosen + position.counts[6] - position.counts[13]) ==
                              Sign(best + position.counts[6] - position.counts[13]);
      std::cout << " best " << best << " chosen " << chosen;
    }
    std::cout << "\n";
  }
  // Sorted for the median and the worst time. With an even number of moves the median is the upper
  // of the middle two: of 4 times, the third smallest.
  std::sort(milliseconds.begin(), milliseconds.end());
  // Without input there is no middle or last element to read.
  if (milliseconds.empty()) return 0;
  std::cout << "moves " << milliseconds.size() << " median ms "
            << milliseconds[milliseconds.size() / 2] << " worst ms " << milliseconds.back()
            << " nodes/s " << static_cast<double>(total_nodes) / total_seconds << "\n";
  const char* names[3] = {"8-30", "31-44", "other"};
  for (int bucket = 0; bucket < 3 && verify; ++bucket) {
    // Leaves out groups without positions, which would otherwise divide by zero.
    if (counted[bucket] == 0) continue;
    std::cout << names[bucket] << ": " << counted[bucket] << " positions, exact value kept "
              << 100.0 * kept_value[bucket] / counted[bucket] << " %, outcome kept "
              << 100.0 * kept_outcome[bucket] / counted[bucket] << " %\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 3 && arguments[0] == "positions")
    return Positions(std::stoi(arguments[1]), std::stoull(arguments[2]));
  if (arguments.size() >= 2 && arguments[0] == "time") {
    const auto level = tumbrix::ParseComputerLevel(arguments[1]);
    bool verify = false;
    // These starting values mean "not given" to Time, which then keeps the level's own limits.
    int table_bits = -1;
    long long budget = 0;
    // An option that takes a number also consumes the next argument, and is ignored when none
    // follows. Unknown options are passed over.
    for (std::size_t i = 2; i < arguments.size(); ++i) {
      if (arguments[i] == "--verify") verify = true;
      if (arguments[i] == "--table-bits" && i + 1 < arguments.size())
        table_bits = std::stoi(arguments[++i]);
      if (arguments[i] == "--budget" && i + 1 < arguments.size())
        budget = std::stoll(arguments[++i]);
    }
    // An unknown level and the classic one both fall through to the usage text.
    if (level && *level != tumbrix::ComputerLevel::kClassic)
      return Time(*level, verify, table_bits, budget);
  }
  std::cerr << "usage: tumbrix_opponent_levels positions COUNT SEED\n"
               "       tumbrix_opponent_levels time good|strong [--verify] [--table-bits N] "
               "[--budget N]\n"
               "         < positions\n";
  // A status other than 0 lets a calling script tell wrong usage from a finished run.
  return 2;
}
