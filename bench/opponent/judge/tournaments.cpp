#include "tournaments.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>

#include "imperfect_play.h"

namespace judge {
namespace {

struct Pairing {
  std::string first;
  std::string second;
};

struct Tally {
  int wins = 0;
  int draws = 0;
  int losses = 0;
  long margin = 0;
};

}  // namespace

int PlayGame(ChooserProcess& first, ChooserProcess& second, int stones_per_pit, int game,
             int seat_of_first, bool from_the_start, const ChoiceWatch& watch) {
  std::mt19937_64 random(1000003ull * static_cast<unsigned>(stones_per_pit) +
                         static_cast<unsigned>(game));
  Position position = StartPosition(stones_per_pit);
  int side = 0;
  const int random_plies = from_the_start ? 0 : 2 + game % 3;
  for (int ply = 0;; ++ply) {
    int pit;
    if (ply < random_plies) {
      pit = RandomMove(position, random);
    } else if (side == seat_of_first) {
      pit = first.Choose(position);
      if (watch) watch(ply, position, pit);
    } else {
      pit = second.Choose(position);
    }
    const MoveResult result = Sow(position, pit);
    if (result.game_over) {
      const int difference = StoreDifference(result.after);  // the mover's view
      return side == seat_of_first ? difference : -difference;
    }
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
        choosers[level] = std::make_unique<ChooserProcess>(CommandOf(options, level, 500 + w));
      }
      std::map<std::string, std::unique_ptr<ChooserProcess>> second_classic;
      second_classic["classic"] =
          std::make_unique<ChooserProcess>(CommandOf(options, "classic", 900 + w));
      for (std::size_t j = w; j < jobs.size(); j += options.workers) {
        const Job& job = jobs[j];
        const Pairing& pairing = pairings[job.pairing];
        ChooserProcess& first = *choosers[pairing.first];
        ChooserProcess& second = pairing.second == pairing.first ? *second_classic["classic"]
                                                                 : *choosers[pairing.second];
        const bool against_classic = pairing.first == "classic" || pairing.second == "classic";
        const int margin = PlayGame(first, second, job.stones, job.game, job.seat, against_classic);
        std::lock_guard lock(tally_lock);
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
  for (int p = 0; p < static_cast<int>(pairings.size()); ++p) {
    const Pairing& pairing = pairings[p];
    const bool has_goal = pairing.first == "strong" && pairing.second == "classic";
    for (int stones = 3; stones <= 6; ++stones) {
      for (int seat = 0; seat < 2; ++seat) {
        const Tally& tally = tallies[{p, stones, seat}];
        const int games = tally.wins + tally.draws + tally.losses;
        const double win_percent = 100.0 * tally.wins / std::max(1, games);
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

}  // namespace judge
