// The soak, long: whole programs on the headless backend played with random presses, keys and
// control changes for a given number of minutes or games, every pass checked. Prints the games,
// moves and passes played, the virtual and real time they took, and the peak memory; exits 1
// at the first failed check.
//
//   tumbrix_soak [minutes (default 5)] [games (default: no limit)] [first seed (default 1)]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/soak.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux counts in KiB
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 5.0;
  const std::uint64_t game_limit = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
  std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  // The program reads its picture from the current folder: the build's default picture.
  std::filesystem::current_path(TUMBRIX_PICTURE_FOLDER);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto seconds_so_far = [&] {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  const auto in_time = [&] { return seconds_so_far() < minutes * 60.0; };
  tumbrix::testing::SoakReport total;
  std::uint64_t programs = 0;
  // A program per seed, each for up to a hundred games, so that both long programs and many
  // start-ups are soaked.
  while (in_time() && (game_limit == 0 || total.games_finished < game_limit)) {
    const std::uint64_t games_before = total.games_finished;
    const auto report =
        tumbrix::testing::RunSoak(seed, [&](const tumbrix::testing::SoakReport& so_far) {
          const std::uint64_t games = games_before + so_far.games_finished;
          return in_time() && so_far.games_finished < 100 &&
                 (game_limit == 0 || games < game_limit);
        });
    ++programs;
    total.passes += report.passes;
    total.moves += report.moves;
    total.games_started += report.games_started;
    total.games_finished += report.games_finished;
    total.virtual_seconds += report.virtual_seconds;
    if (!report.fault.empty()) {
      std::printf("soak: FAULT %s\n", report.fault.c_str());
      return 1;
    }
    ++seed;
  }
  const double real_seconds = seconds_so_far();
  std::printf(
      "soak: %llu games finished (%llu started) in %llu programs, %llu moves, %llu passes\n",
      static_cast<unsigned long long>(total.games_finished),
      static_cast<unsigned long long>(total.games_started),
      static_cast<unsigned long long>(programs), static_cast<unsigned long long>(total.moves),
      static_cast<unsigned long long>(total.passes));
  std::printf("soak: %.1f virtual hours in %.1f real seconds (%.0f games a minute), peak %.0f MB\n",
              total.virtual_seconds / 3600.0, real_seconds,
              static_cast<double>(total.games_finished) * 60.0 / real_seconds, PeakMegabytes());
  return 0;
}
