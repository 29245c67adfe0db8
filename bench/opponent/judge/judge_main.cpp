// The driver of bench/opponent/run: judges the levels' choices against perfect play, plays them
// against each other, times their moves and reads their memory, each level only through its
// choose command kept open as a co-process. Prints one markdown table and writes it to a file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chooser_process.h"
#include "exact_solver.h"
#include "judge_board.h"

namespace judge {
namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a run does not bend the
// figures.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The defaults of a bench run. main overwrites single fields from the command line; the start mode
// uses just table_stones, workers and cache_folder.
struct Options {
  std::string choose;               // the levels' command
  std::vector<std::string> levels;  // as the choose command names them
  std::string greedy;               // the yardstick chooser, shown as "greedy"
  int table_stones = 20;
  std::string cache_folder = ".";
  int workers = 8;
  int small_sample = 400;      // positions with 8-30 stones left
  int large_sample = 200;      // positions with 31-44 stones left
  // A pairing is played with 3 to 6 stones a pit from both seats, so 100 here means 100 * 4 * 2 =
  // 800 games.
  int games = 100;             // per pairing, stones a pit and seat
  int strong_good_games = 25;  // strong against good: both search, the slowest games
  int other_games = 100;    // good against classic, classic against classic, greedy against classic
  int timing_games = 3;     // games per stones a pit whose first plies are timed
  std::string wasm_runner;  // runs the browser engine's build: RUNNER LEVEL < positions
  std::string out;
  // 2^23 entries of 16 bytes take 128 MiB, and in JudgeChoices each worker has a solver of its
  // own, so eight workers can hold 1 GiB together.
  int table_bits = 23;
  bool check_four = false;  // also solve the start with 4 stones a pit (minutes)
};

// Empty words are dropped: "strong,,good" gives two words and an empty text gives none.
std::vector<std::string> SplitWords(const std::string& text, char separator) {
  std::vector<std::string> words;
  std::stringstream stream(text);
  std::string word;
  while (std::getline(stream, word, separator)) {
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

// The seed reaches the command line of classic alone; for the other levels it is ignored. "greedy"
// is a program of its own and takes no level name.
std::vector<std::string> CommandOf(const Options& options, const std::string& level, int seed) {
  if (level == "greedy") return {options.greedy};
  std::vector<std::string> command = {options.choose, level};
  if (level == "classic") {
    command.push_back("--seed");
    command.push_back(std::to_string(seed));
  }
  return command;
}

// The judge's own greedy choice, to make imperfect games.
int GreedyMove(const Position& position) {
  // Stays -1 when no pit can be played. ImperfectGame does not get there, since Sow ends the game
  // as soon as a row is empty.
  int best_pit = -1;
  int best_score = -1;
  for (int pit = 0; pit < kPits; ++pit) {
    if (!IsLegalMove(position, pit)) continue;
    const MoveResult result = Sow(position, pit);
    // Sow has already settled captures and the final sweep, so this gain counts them too.
    int score = result.after[kMoverStore] - position[kMoverStore];
    // The 1000 lifts an extra move above any plain gain, and the pit number ranks the extra moves:
    // from pit 5 with one stone the score is 1 + 1005 = 1006, from pit 2 with four stones 1 + 1002
    // = 1003. An extra move that ends the game has no follow-up, so it counts by its gain alone.
    if (result.mover_again && !result.game_over) score += 1000 + pit;
    // The strict comparison leaves equal scores to the lower pit.
    if (score > best_score) {
      best_score = score;
      best_pit = pit;
    }
  }
  return best_pit;
}

// Needs at least one legal move: with an empty list the upper bound size() - 1 would wrap round.
// The game loops keep to this by stopping at game_over.
int RandomMove(const Position& position, std::mt19937_64& random) {
  std::vector<int> legal;
  for (int pit = 0; pit < kPits; ++pit) {
    if (IsLegalMove(position, pit)) legal.push_back(pit);
  }
  return legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(random)];
}

// The positions of one imperfect game, each from its mover's view: half its moves random, half
// greedy.
std::vector<Position> ImperfectGame(int stones_per_pit, std::mt19937_64& random) {
  std::vector<Position> seen;
  Position position = StartPosition(stones_per_pit);
  std::bernoulli_distribution coin(0.5);
  for (;;) {
    // Recorded before the move, so the list begins with the start position and leaves out the
    // finished board.
    seen.push_back(position);
    // The coin is thrown afresh for each move, for whichever side is to move. The generator
    // belongs to the caller and runs on from game to game, which makes the games differ.
    const int pit = coin(random) ? RandomMove(position, random) : GreedyMove(position);
    const MoveResult result = Sow(position, pit);
    if (result.game_over) return seen;
    position = NextMoverView(result);
  }
}

struct Sample {
  std::vector<Position> small;  // 8-30 stones in the pits
  std::vector<Position> large;  // 31-44
};

// At most one position of each group from a game, so that the sample spreads over many games;
// only positions with a choice to make, each once.
Sample SamplePositions(int small_count, int large_count) {
  Sample sample;
  std::set<Position> chosen;
  // The fixed seed gives the same sample in each run with the same library, so figures of
  // different runs compare the same positions.
  std::mt19937_64 random(20);
  for (int game = 0; static_cast<int>(sample.small.size()) < small_count ||
                     static_cast<int>(sample.large.size()) < large_count;
       ++game) {
    // Goes round 3, 4, 5 and 6 stones a pit. A start with 3 a pit has 36 stones and so belongs to
    // the large group itself; fuller starts reach that group after some play.
    const std::vector<Position> seen = ImperfectGame(3 + game % 4, random);
    std::vector<Position> small;
    std::vector<Position> large;
    for (const Position& position : seen) {
      // With a single legal move every level would choose alike, and the position would tell
      // nothing about them.
      if (LegalMoveCount(position) < 2) continue;
      const int stones = PitStones(position);
      if (stones >= 8 && stones <= 30) small.push_back(position);
      if (stones >= 31 && stones <= 44) large.push_back(position);
    }
    // Each position once: the starts of games would otherwise come back again and again.
    const auto pick = [&](std::vector<Position>& candidates, std::vector<Position>& group,
                          int wanted) {
      // Shuffled even when the group is already full, so the random numbers used do not depend on
      // the wanted counts: asking for more positions extends the sample instead of changing it.
      std::shuffle(candidates.begin(), candidates.end(), random);
      for (const Position& candidate : candidates) {
        if (static_cast<int>(group.size()) >= wanted) return;
        // insert reports whether the position is new. A position seen in an earlier game is passed
        // over for the next candidate, and a game with nothing new adds none.
        if (chosen.insert(candidate).second) {
          group.push_back(candidate);
          return;
        }
      }
    };
    pick(small, sample.small, small_count);
    pick(large, sample.large, large_count);
  }
  return sample;
}

// Runs `work(worker, item)` over items 0..count-1 on the workers, items taken in turn.
template <typename Work>
void OnWorkers(int workers, int count, Work work) {
  // The shared counter hands out each item once, and a worker that finishes early simply takes the
  // next one, so slow items do not hold up the rest.
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) {
    // w is copied because the loop variable moves on while the thread runs. All calls with the
    // same w come from one thread, so whatever the caller keeps per worker needs no lock. The
    // references stay valid because the threads are joined before returning.
    pool.emplace_back([&, w] {
      for (int item = next++; item < count; item = next++) work(w, item);
    });
  }
  for (auto& thread : pool) thread.join();
}

// One line of the printed table. `goal` is empty or names the threshold, and `met` says "stated"
// where a figure is reported without being held to one.
struct Row {
  std::string what;
  std::string figure;
  std::string goal;
  std::string met;
};

// Text beyond 511 characters is cut off, which is why long parts such as a position line are
// appended outside. Strings must be passed as c_str(), since snprintf takes no std::string.
std::string Format(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Percent(3, 8) gives "37.5 % (3 of 8)"; an empty group gives 0.0 % instead of a division by zero.
std::string Percent(int part, int whole) {
  return Format("%.1f %% (%d of %d)", whole > 0 ? 100.0 * part / whole : 0.0, part, whole);
}

// A figure of 97.5 against a goal of 99 gives "missed by 1.5 points". The comparison uses the
// unrounded figure, so 98.97 is a miss although Percent prints it as 99.0 %.
std::string GoalAtLeast(double figure_percent, double goal_percent) {
  if (figure_percent >= goal_percent) return "met";
  return Format("missed by %.1f points", goal_percent - figure_percent);
}

// ---------------------------------------------------------------------------------------------

struct Judged {
  // Counts of positions for one level. Small positions are solved to the exact value and feed the
  // first two counts; large ones are solved for the sign alone and feed the third.
  int small_exact = 0;
  int small_outcome = 0;
  int large_outcome = 0;
};

// Lets each level choose in the same sampled positions and compares the value before the choice
// with the value after it. A level keeps the value when its move gives nothing away, whichever of
// several equal moves it picks.
void JudgeChoices(const Options& options, const EndgameTable& table,
                  const std::vector<std::string>& levels, std::vector<Row>& rows) {
  const auto start = Clock::now();
  const Sample sample = SamplePositions(options.small_sample, options.large_sample);
  std::vector<Judged> judged(levels.size());
  // Each position a level did not play perfectly (or lost the outcome of), for its author.
  std::vector<std::vector<std::string>> misses(levels.size());
  std::mutex judged_lock;
  // Sized up front, so that the workers fill their own slots without moving the vector under each
  // other.
  std::vector<std::unique_ptr<ExactSolver>> solvers(options.workers);
  std::vector<std::vector<std::unique_ptr<ChooserProcess>>> choosers(options.workers);
  for (int w = 0; w < options.workers; ++w) {
    for (const auto& level : levels) {
      // Opened here on the calling thread, one process for each pair of worker and level, so that
      // no two threads talk to the same process.
      choosers[w].push_back(std::make_unique<ChooserProcess>(CommandOf(options, level, 100 + w)));
    }
  }
  const int small_count = static_cast<int>(sample.small.size());
  const int total = small_count + static_cast<int>(sample.large.size());
  std::atomic<int> done{0};
  std::atomic<std::uint64_t> nodes{0};
  // The large positions first: they take longest, and the small ones fill the gaps at the end.
  OnWorkers(options.workers, total, [&](int w, int item) {
    // Made on the worker's first item and kept afterwards: a worker that gets no item allocates no
    // table, and positions solved earlier can help with later ones.
    if (!solvers[w]) solvers[w] = std::make_unique<ExactSolver>(table, options.table_bits);
    ExactSolver& solver = *solvers[w];
    // The solver counts nodes over its whole life, so the difference is what this item adds to the
    // total.
    const std::uint64_t nodes_before = solver.nodes();
    // With 200 large and 400 small positions, items 0 to 199 are large[0..199] and items 200 to
    // 599 are small[0..399].
    const bool is_large = item < total - small_count;
    const Position& position =
        is_large ? sample.large[item] : sample.small[item - (total - small_count)];
    std::vector<int> choice(levels.size());
    // All choices are collected before solving, so that levels which picked the same pit can share
    // one search below.
    for (std::size_t l = 0; l < levels.size(); ++l) choice[l] = choosers[w][l]->Choose(position);
    std::vector<Judged> mine(levels.size());
    std::vector<std::string> missed(levels.size());
    if (is_large) {
      // The exact value of a position with so many stones would cost more; the sign is enough to
      // tell whether a win or a draw was kept.
      const int sign = solver.Outcome(position);
      std::map<int, bool> keeps;  // by pit
      for (std::size_t l = 0; l < levels.size(); ++l) {
        const int pit = choice[l];
        if (!keeps.contains(pit)) {
          // No move does better than the position's value: a loss stays a loss.
          keeps[pit] = sign < 0 || solver.OutcomeAfterMove(position, pit) == sign;
        }
        // The entry exists by now for each chosen pit. Levels that agree on a pit read the same
        // answer, so a second search is not made.
        mine[l].large_outcome = keeps[pit] ? 1 : 0;
        if (!keeps[pit]) {
          missed[l] = Format("outcome %+d, played %d: ", sign, pit) + FormatLine(position);
        }
      }
    } else {
      const int value = solver.Value(position);
      const int sign = (value > 0) - (value < 0);
      std::map<int, int> after;
      for (std::size_t l = 0; l < levels.size(); ++l) {
        const int pit = choice[l];
        // Searched once for each distinct pit, however many levels chose it.
        if (!after.contains(pit)) after[pit] = solver.ValueAfterMove(position, pit);
        mine[l].small_exact = after[pit] == value ? 1 : 0;
        // A move can lose value and still keep the outcome: from +6 to +2 fails the exact count
        // above but passes here, while +2 to 0 fails both.
        mine[l].small_outcome = ((after[pit] > 0) - (after[pit] < 0)) == sign ? 1 : 0;
        if (after[pit] != value) {
          missed[l] = Format("value %+d, played %d for %+d: ", value, pit, after[pit]) +
                      FormatLine(position);
        }
      }
    }
    nodes += solver.nodes() - nodes_before;
    // Solving and choosing are done by now; the lock covers just the adding up, so workers do not
    // wait for each other's searches.
    std::lock_guard lock(judged_lock);
    for (std::size_t l = 0; l < levels.size(); ++l) {
      judged[l].small_exact += mine[l].small_exact;
      judged[l].small_outcome += mine[l].small_outcome;
      judged[l].large_outcome += mine[l].large_outcome;
      if (!missed[l].empty()) misses[l].push_back(missed[l]);
    }
    // Counted under the lock, so the progress lines come out in rising order.
    const int count = ++done;
    if (count % 50 == 0) {
      std::fprintf(stderr, "  judged %d of %d positions, %.0f s\n", count, total,
                   SecondsSince(start));
    }
  });
  const int large_count = total - small_count;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    // Workers finish in no fixed order; sorting makes the listing independent of it and puts equal
    // kinds of miss together.
    std::sort(misses[l].begin(), misses[l].end());
    std::ofstream listing(options.cache_folder + "/misses-" + levels[l] + ".txt");
    for (const auto& line : misses[l]) listing << line << "\n";
    const bool is_strong = levels[l] == "strong";
    // The divisor is at least 1, so a run with no positions of a kind gives 0 % instead of
    // dividing by zero.
    const double exact = 100.0 * judged[l].small_exact / std::max(1, small_count);
    const double outcome = 100.0 * judged[l].large_outcome / std::max(1, large_count);
    rows.push_back({levels[l] + ": keeps the exact value, 8-30 stones left",
                    Percent(judged[l].small_exact, small_count), is_strong ? ">= 99 %" : "",
                    is_strong ? GoalAtLeast(exact, 99) : "stated"});
    rows.push_back({levels[l] + ": keeps the outcome, 8-30 stones left",
                    Percent(judged[l].small_outcome, small_count), "", "stated"});
    rows.push_back({levels[l] + ": keeps the outcome, 31-44 stones left",
                    Percent(judged[l].large_outcome, large_count), is_strong ? ">= 97 %" : "",
                    is_strong ? GoalAtLeast(outcome, 97) : "stated"});
  }
  std::fprintf(stderr, "judged %d positions in %.0f s (%.1f M nodes)\n", total, SecondsSince(start),
               static_cast<double>(nodes.load()) / 1e6);
}

// ---------------------------------------------------------------------------------------------

struct Pairing {
  std::string first;
  std::string second;
};

// Results from the first-named level's view. `margin` is the sum of the final store differences
// and is divided by the number of games when the rows are written.
struct Tally {
  int wins = 0;
  int draws = 0;
  int losses = 0;
  long margin = 0;
};

// One game: `seat_of_first` is the side (0 moves first) that the first-named level plays.
// Between two levels that never draw lots every game would be the same, so theirs start with a
// few random plies; a game against classic, whose rotation varies its games, is played from the
// start, every move of each seat its level's own. Returns the final store difference from the
// first-named level's view.
int PlayGame(ChooserProcess& first, ChooserProcess& second, int stones_per_pit, int game,
             int seat_of_first, bool from_the_start) {
  // The seed depends on stones and game number but not on the seat or the pairing, so two levels
  // meet the same random draws from both seats. Game 7 with 3 a pit uses 3 * 1000003 + 7 =
  // 3000016.
  std::mt19937_64 random(1000003ull * static_cast<unsigned>(stones_per_pit) +
                         static_cast<unsigned>(game));
  Position position = StartPosition(stones_per_pit);
  int side = 0;
  // Games 0, 1 and 2 open with 2, 3 and 4 random plies, then the cycle repeats, so the first real
  // choice does not fall to the same ply each time.
  const int random_plies = from_the_start ? 0 : 2 + game % 3;
  for (int ply = 0;; ++ply) {
    int pit;
    if (ply < random_plies) {
      pit = RandomMove(position, random);
    } else {
      // `side` tells who is to move, while the position itself is in the mover's view and does not
      // show it; the two must be kept in step at the end of the loop.
      pit = (side == seat_of_first ? first : second).Choose(position);
    }
    const MoveResult result = Sow(position, pit);
    if (result.game_over) {
      const int difference = StoreDifference(result.after);  // the mover's view
      // The finished board is seen from the side that moved last, so the sign is turned when that
      // was the second-named level.
      return side == seat_of_first ? difference : -difference;
    }
    // After an extra move both the side and the view stay; otherwise both change.
    if (!result.mover_again) side = 1 - side;
    position = NextMoverView(result);
  }
}

void PlayTournaments(const Options& options, const std::vector<std::string>& levels,
                     std::vector<Row>& rows) {
  const auto start = Clock::now();
  const auto has = [&](const std::string& level) {
    return std::find(levels.begin(), levels.end(), level) != levels.end();
  };
  std::vector<Pairing> pairings;
  for (const Pairing& pairing : std::vector<Pairing>{{"strong", "classic"},
                                                     {"good", "classic"},
                                                     {"strong", "good"},
                                                     {"classic", "classic"},
                                                     {"greedy", "classic"}}) {
    // A pairing is played when both its levels take part, so "greedy" appears just when a greedy
    // command was given.
    if (has(pairing.first) && has(pairing.second)) pairings.push_back(pairing);
  }
  struct Job {
    int pairing;
    int stones;
    int seat;
    int game;
  };
  std::vector<Job> jobs;
  for (int p = 0; p < static_cast<int>(pairings.size()); ++p) {
    const Pairing& pairing = pairings[p];
    int games = options.other_games;
    if (pairing.first == "strong" && pairing.second == "classic") games = options.games;
    if (pairing.first == "strong" && pairing.second == "good") games = options.strong_good_games;
    for (int game = 0; game < games; ++game) {
      for (int stones = 3; stones <= 6; ++stones) {
        // Each game number adds eight jobs, one for each pair of stones and seat. With eight
        // workers the stride below therefore gives a worker the same stones and seat throughout:
        // worker 0 plays 3 a pit from seat 0, worker 3 plays 4 a pit from seat 1.
        for (int seat = 0; seat < 2; ++seat) jobs.push_back({p, stones, seat, game});
      }
    }
  }
  // Each worker its own co-processes; a job goes to worker (index mod workers), so the same
  // options give the same games.
  std::map<std::tuple<int, int, int>, Tally> tallies;
  std::mutex tally_lock;
  std::atomic<int> done{0};
  std::vector<std::thread> pool;
  for (int w = 0; w < options.workers; ++w) {
    pool.emplace_back([&, w] {
      std::map<std::string, std::unique_ptr<ChooserProcess>> choosers;
      for (const auto& level : levels) {
        // The processes live as long as the worker and serve all its games in turn. Each worker
        // has its own seed for classic, so the same game number played elsewhere can run
        // differently.
        choosers[level] = std::make_unique<ChooserProcess>(CommandOf(options, level, 500 + w));
      }
      std::map<std::string, std::unique_ptr<ChooserProcess>> second_classic;
      // Classic against itself needs a second process with another seed: one process cannot hold
      // both seats as separate players.
      second_classic["classic"] =
          std::make_unique<ChooserProcess>(CommandOf(options, "classic", 900 + w));
      // A fixed stride instead of a shared counter: classic's process is used for game after game,
      // so which games it gets, and in what order, must not depend on timing.
      for (std::size_t j = w; j < jobs.size(); j += options.workers) {
        const Job& job = jobs[j];
        const Pairing& pairing = pairings[job.pairing];
        ChooserProcess& first = *choosers[pairing.first];
        ChooserProcess& second = pairing.second == pairing.first ? *second_classic["classic"]
                                                                 : *choosers[pairing.second];
        const bool against_classic = pairing.first == "classic" || pairing.second == "classic";
        const int margin = PlayGame(first, second, job.stones, job.game, job.seat, against_classic);
        // Taken after the game is over, so games run side by side and just the counting is
        // serialised.
        std::lock_guard lock(tally_lock);
        // The first game of a group creates its tally with all counts at zero.
        Tally& tally = tallies[{job.pairing, job.stones, job.seat}];
        tally.wins += margin > 0 ? 1 : 0;
        tally.draws += margin == 0 ? 1 : 0;
        tally.losses += margin < 0 ? 1 : 0;
        tally.margin += margin;
        const int count = ++done;
        if (count % 200 == 0) {
          std::fprintf(stderr, "  played %d of %zu games, %.0f s\n", count, jobs.size(),
                       SecondsSince(start));
        }
      }
    });
  }
  for (auto& thread : pool) thread.join();
  // The pool has been joined, so the tallies are read without the lock from here on.
  for (int p = 0; p < static_cast<int>(pairings.size()); ++p) {
    const Pairing& pairing = pairings[p];
    const bool has_goal = pairing.first == "strong" && pairing.second == "classic";
    for (int stones = 3; stones <= 6; ++stones) {
      for (int seat = 0; seat < 2; ++seat) {
        const Tally& tally = tallies[{p, stones, seat}];
        const int games = tally.wins + tally.draws + tally.losses;
        const double win_percent = 100.0 * tally.wins / std::max(1, games);
        // `seat` is the side of the first-named level, so seat 1 means the other one opens. When
        // both have the same name the row says which of the two it was.
        const std::string opener = pairing.first == pairing.second
                                       ? (seat == 0 ? "the first-named" : "the second-named")
                                       : (seat == 0 ? pairing.first : pairing.second);
        rows.push_back({Format("%s vs %s, %d a pit, %s moves first", pairing.first.c_str(),
                               pairing.second.c_str(), stones, opener.c_str()),
                        Format("won %d, drawn %d, lost %d of %d (%.1f %% won), mean margin %+.1f",
                               tally.wins, tally.draws, tally.losses, games, win_percent,
                               static_cast<double>(tally.margin) / std::max(1, games)),
                        has_goal ? ">= 99 % won" : "",
                        has_goal ? GoalAtLeast(win_percent, 99) : "stated"});
      }
    }
  }
  std::fprintf(stderr, "played %zu games in %.0f s\n", jobs.size(), SecondsSince(start));
}

// ---------------------------------------------------------------------------------------------

// Early positions are where a search has most to do: the start, and the first plies of imperfect
// games, at each number of stones.
std::vector<Position> TimingPositions(int games_per_stones) {
  std::vector<Position> positions;
  // A fixed seed, so that every level and later runs are timed on the same positions.
  std::mt19937_64 random(7);
  for (int stones = 3; stones <= 6; ++stones) {
    positions.push_back(StartPosition(stones));
    for (int game = 0; game < games_per_stones; ++game) {
      const std::vector<Position> seen = ImperfectGame(stones, random);
      // Ply 0 is the start position, which was added above once for all games. With 3 games a
      // stone count this gives at most 4 * (1 + 3 * 12) = 148 positions.
      for (std::size_t ply = 1; ply < seen.size() && ply <= 12; ++ply) {
        if (LegalMoveCount(seen[ply]) >= 2) positions.push_back(seen[ply]);
      }
    }
  }
  return positions;
}

std::string Milliseconds(double seconds) { return Format("%.1f ms", seconds * 1000); }

struct TimeFigures {
  double median = 0;
  double worst = 0;
  int count = 0;
};

// Takes a copy, since sorting would otherwise disturb the caller's order. No times give zeros;
// with an even number the median is the upper of the two middle ones, so for four times it is the
// third smallest.
TimeFigures FiguresOf(std::vector<double> times) {
  TimeFigures figures;
  if (times.empty()) return figures;
  std::sort(times.begin(), times.end());
  figures.median = times[times.size() / 2];
  figures.worst = times.back();
  figures.count = static_cast<int>(times.size());
  return figures;
}

// The goal is judged on the worst time and not the median: a worst of 1.25 s gives "missed by 250
// ms".
void AddTimeRow(std::vector<Row>& rows, const std::string& what, const TimeFigures& figures) {
  rows.push_back(
      {what,
       Format("median %s, worst %s (%d positions)", Milliseconds(figures.median).c_str(),
              Milliseconds(figures.worst).c_str(), figures.count),
       "worst <= 1 s",
       figures.worst <= 1.0 ? "met" : Format("missed by %.0f ms", (figures.worst - 1) * 1000)});
}

// The browser engine's build, under its runner: the positions as a file on its input; it writes
// one line "time MS" for each answer and "memory BYTES" at the end on standard error.
bool TimeInBrowserEngine(const Options& options, const std::string& level,
                         const std::string& positions_file, std::vector<double>& times,
                         long& memory_bytes) {
  const std::string log = options.cache_folder + "/wasm-" + level + ".log";
  const std::string command = options.wasm_runner + " " + level + " < " + positions_file + " > " +
                              options.cache_folder + "/wasm-" + level + ".out 2> " + log;
  // The runner's answers go to a file that is not read back; its standard error becomes the log
  // parsed below. A non-zero status means no figures.
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(log);
  std::string word;
  // Read word by word, so other words in the log are passed over.
  while (in >> word) {
    if (word == "time") {
      double ms;
      in >> ms;
      times.push_back(ms / 1000);
    } else if (word == "memory") {
      in >> memory_bytes;
    }
  }
  // A run that finished without a single time counts as failed. memory_bytes keeps the caller's
  // value when the log has no memory line.
  return !times.empty();
}

void TimeMoves(const Options& options, const std::vector<std::string>& levels,
               std::vector<Row>& rows) {
  // Made once and used for both the native and the browser runs, so their times can be compared.
  const std::vector<Position> positions = TimingPositions(options.timing_games);
  const std::string positions_file = options.cache_folder + "/timing-positions.txt";
  {
    // The enclosing block closes the file, so that it is completely written before a runner reads
    // it.
    std::ofstream out(positions_file);
    for (const Position& position : positions) out << FormatLine(position) << "\n";
  }
  std::map<std::string, long> peak_kb;
  std::map<std::string, long> wasm_bytes;
  for (const auto& level : levels) {
    // Alone on the machine's share: one level, one position at a time, nothing else of ours.
    ChooserProcess chooser(CommandOf(options, level, 1));
    std::vector<double> times;
    for (const Position& position : positions) {
      // The chosen pit is of no interest here; the call is made for the time that last_seconds
      // reports right after it.
      chooser.Choose(position);
      times.push_back(chooser.last_seconds());
    }
    // Asked while the process is still open and after all its moves, so the peak includes what its
    // searches used.
    peak_kb[level] = chooser.PeakResidentKb();
    AddTimeRow(rows, level + ": time a move in the first 12 plies, native", FiguresOf(times));
    std::fprintf(stderr, "timed %s natively\n", level.c_str());
  }
  if (!options.wasm_runner.empty()) {
    for (const auto& level : levels) {
      if (level == "greedy") continue;
      std::vector<double> times;
      // Stays -1 when the runner reports no memory, and the memory row below then leaves that part
      // out.
      long bytes = -1;
      if (TimeInBrowserEngine(options, level, positions_file, times, bytes)) {
        AddTimeRow(
            rows,
            level + ": time a move in the first 12 plies, browser engine (V8: wasm under node)",
            FiguresOf(times));
        wasm_bytes[level] = bytes;
      } else {
        // A failed browser run becomes a row of its own and does not stop the bench.
        rows.push_back({level + ": time a move, browser engine", "the build did not run",
                        "worst <= 1 s", "not measured"});
      }
      std::fprintf(stderr, "timed %s in the browser engine\n", level.c_str());
    }
  }
  // 0 stands for "classic was not timed" and turns the comparison below off.
  const long classic_kb = peak_kb.contains("classic") ? peak_kb["classic"] : 0;
  for (const auto& level : levels) {
    if (level == "greedy") continue;
    std::string figure = Format("peak RSS %.1f MB", peak_kb[level] / 1024.0);
    if (level != "classic" && classic_kb > 0) {
      // Both processes run the same command with another level, so the difference shows what the
      // level itself needs on top.
      figure += Format(", %+.1f MB over classic", (peak_kb[level] - classic_kb) / 1024.0);
    }
    if (wasm_bytes.contains(level) && wasm_bytes[level] > 0) {
      figure += Format("; wasm memory %.1f MB", wasm_bytes[level] / 1048576.0);
      if (level != "classic" && wasm_bytes.contains("classic")) {
        figure += Format(" (%+.1f MB over classic)",
                         (wasm_bytes[level] - wasm_bytes["classic"]) / 1048576.0);
      }
    }
    rows.push_back({level + ": memory the level adds (choose command, after the timed moves)",
                    figure, "stated", "stated"});
  }
}

// ---------------------------------------------------------------------------------------------

int RunBench(const Options& options) {
  const auto start = Clock::now();
  std::vector<Row> rows;
  std::vector<std::string> levels = options.levels;
  // From here on greedy is treated like a level; CommandOf turns its name into its own command.
  if (!options.greedy.empty()) levels.push_back("greedy");

  auto step = Clock::now();
  // The number of stones is part of the file name, so tables of different sizes can lie in one
  // cache folder. The table is shared read-only by all solvers, so it must outlive them.
  const EndgameTable table(
      options.table_stones, options.workers,
      options.cache_folder + "/endgame-" + std::to_string(options.table_stones) + ".bin");
  std::fprintf(stderr, "endgame table of up to %d stones: %zu positions, %s in %.0f s\n",
               options.table_stones, table.size(), table.was_computed() ? "computed" : "read",
               SecondsSince(step));
  {
    // The block ends the life of this solver and frees its table before JudgeChoices makes one for
    // each worker.
    ExactSolver solver(table, options.table_bits);
    step = Clock::now();
    // Solved before anything is judged with the solver: a start position with a fixed expected
    // value checks board, endgame table and search together. A miss is reported in the table but
    // does not stop the run.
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
  // Comes last, when the worker threads and their processes from the two steps before are gone, so
  // the times are not disturbed by them.
  TimeMoves(options, levels, rows);
  const double time_seconds = SecondsSince(step);

  std::ostringstream table_text;
  table_text << "| What | Figure | Goal | Met |\n|---|---|---|---|\n";
  for (const Row& row : rows) {
    table_text << "| " << row.what << " | " << row.figure << " | " << row.goal << " | " << row.met
               << " |\n";
  }
  double load[3] = {0, 0, 0};
  // Where /proc/loadavg cannot be opened the zeros stay and the footer shows 0.0.
  if (std::ifstream loadavg("/proc/loadavg"); loadavg) loadavg >> load[0] >> load[1] >> load[2];
  table_text << Format(
      "\nJudged positions: %d with 8-30 stones left, %d with 31-44 (one of each kind at most per "
      "game, each position once, only positions with two or more moves). Endgame table: up to %d "
      "stones. Took %.0f s: "
      "judging %.0f s, games %.0f s, timing %.0f s; %d workers, load average %.1f at the end.\n",
      options.small_sample, options.large_sample, options.table_stones, SecondsSince(start),
      judge_seconds, games_seconds, time_seconds, options.workers, load[0]);
  std::cout << table_text.str();
  // The temporary stream is closed at the end of the statement, which writes the file out.
  if (!options.out.empty()) std::ofstream(options.out) << table_text.str();
  return 0;
}

}  // namespace
}  // namespace judge

int main(int argc, char** argv) {
  using judge::Options;
  Options options;
  const std::string mode = argc > 1 ? argv[1] : "";
  // Moves i on to the value, so the loop's own step then passes over it. An option at the very end
  // has no value and ends the program with status 2.
  auto value_of = [&](int& i) -> std::string {
    if (i + 1 >= argc) {
      std::cerr << argv[i] << " needs a value\n";
      std::exit(2);
    }
    return argv[++i];
  };
  // In start mode argument 2 is the number of stones, so the options begin one place later.
  for (int i = mode == "start" ? 3 : 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--choose")
      options.choose = value_of(i);
    else if (arg == "--levels")
      options.levels = judge::SplitWords(value_of(i), ',');
    else if (arg == "--greedy")
      options.greedy = value_of(i);
    else if (arg == "--table")
      options.table_stones = std::stoi(value_of(i));
    else if (arg == "--cache")
      options.cache_folder = value_of(i);
    else if (arg == "--workers")
      options.workers = std::stoi(value_of(i));
    else if (arg == "--small")
      options.small_sample = std::stoi(value_of(i));
    else if (arg == "--large")
      options.large_sample = std::stoi(value_of(i));
    else if (arg == "--games")
      options.games = std::stoi(value_of(i));
    else if (arg == "--other-games")
      options.other_games = std::stoi(value_of(i));
    else if (arg == "--strong-good-games")
      options.strong_good_games = std::stoi(value_of(i));
    else if (arg == "--timing-games")
      options.timing_games = std::stoi(value_of(i));
    else if (arg == "--wasm-runner")
      options.wasm_runner = value_of(i);
    else if (arg == "--out")
      options.out = value_of(i);
    else if (arg == "--check-four")
      options.check_four = true;
    else if (arg == "--tt-bits")
      options.table_bits = std::stoi(value_of(i));
    else {
      std::cerr << "unknown option " << arg << "\n";
      return 2;
    }
  }
  // The mode is looked at after the options are read, so an unknown option is reported first,
  // whatever the mode.
  if (mode == "bench") return judge::RunBench(options);
  if (mode == "start" && argc > 2) {
    // Perfect play from the start, as a check of the solver: start STONES [--table N --cache DIR]
    const int stones_per_pit = std::atoi(argv[2]);
    // Uses the same file name as the bench, so a table computed by either mode is read by the
    // other.
    const judge::EndgameTable table(
        options.table_stones, options.workers,
        options.cache_folder + "/endgame-" + std::to_string(options.table_stones) + ".bin");
    // A single solver runs here, so it gets a larger table, 2^24 entries or 256 MiB, whatever
    // --tt-bits says.
    judge::ExactSolver solver(table, 24);
    const auto start = judge::Clock::now();
    const int value = solver.Value(judge::StartPosition(stones_per_pit));
    // The value is the store difference from the view of the side that moves first.
    std::printf("start with %d a pit: %+d under perfect play, %llu nodes, %.1f s\n", stones_per_pit,
                value, static_cast<unsigned long long>(solver.nodes()), judge::SecondsSince(start));
    return 0;
  }
  // Reached with a missing or unknown mode, and with start lacking its number of stones.
  std::cerr
      << "usage: " << argv[0]
      << " bench --choose CMD --levels a,b [--greedy CMD] [--table N] [--cache DIR]"
         " [--workers N] [--small N] [--large N] [--games N] [--wasm-runner CMD] [--out FILE]\n"
         "       "
      << argv[0] << " start STONES [--table N] [--cache DIR]\n";
  return 2;
}
