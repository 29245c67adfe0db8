// Replays the bench's games of one level against classic, one seat and stones a pit, and shows
// each game's exact value when the level first chooses (after classic's first move, when classic
// opens) beside its final margin, and every choice of the level that gives value away.
// It tells a game lost in the opening apart from one the level threw away.
//
//   tumbrix_game_trace STONES SEAT CLASSIC_SEED GAMES CHOOSE_COMMAND LEVEL ENDGAME_FILE
//
// SEAT 0: the level moves first. The bench gives classic the seed 500 + its worker; with eight
// workers and only strong against classic, 3 a pit from seat 0 is worker 0, seat 1 worker 1, 4
// a pit workers 2 and 3. ENDGAME_FILE is the judge's endgame table of up to 20 stones (computed
// and written there when missing).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chooser_process.h"
#include "exact_solver.h"
#include "judge_board.h"
#include "tournaments.h"

int main(int argc, char** argv) {
  using namespace judge;
  if (argc != 8) {
    std::fprintf(stderr,
                 "usage: %s STONES SEAT CLASSIC_SEED GAMES CHOOSE_COMMAND LEVEL ENDGAME_FILE\n",
                 argv[0]);
    return 2;
  }
  const int stones_per_pit = std::atoi(argv[1]);
  const int seat = std::atoi(argv[2]);
  const std::string classic_seed = argv[3];
  const int games = std::atoi(argv[4]);
  const std::string choose = argv[5];
  const std::string level = argv[6];
  const EndgameTable table(20, 4, argv[7]);
  ExactSolver solver(table, 22);
  ChooserProcess traced({choose, level});
  ChooserProcess classic({choose, "classic", "--seed", classic_seed});
  int wins = 0;
  int lost_starts = 0;
  int lost_starts_won = 0;
  for (int game = 0; game < games; ++game) {
    bool first_choice = true;
    int start_value = 0;
    std::string losses;
    const auto judge_choice = [&](int ply, const Position& position, int pit) {
      if (LegalMoveCount(position) < 2 && !first_choice) return;
      const int value = solver.Value(position);
      if (first_choice) start_value = value;
      first_choice = false;
      const int after = solver.ValueAfterMove(position, pit);
      if (after < value) {
        losses += " [ply " + std::to_string(ply) + ": " + FormatLine(position) + " pit " +
                  std::to_string(pit) + " " + std::to_string(value) + " -> " +
                  std::to_string(after) + "]";
      }
    };
    // Games against classic are played from the start, as the bench plays them.
    const int margin = PlayGame(traced, classic, stones_per_pit, game, seat,
                                /*from_the_start=*/true, judge_choice);
    wins += margin > 0 ? 1 : 0;
    if (start_value < 0) {
      ++lost_starts;
      lost_starts_won += margin > 0 ? 1 : 0;
    }
    std::printf("game %d: value at first choice %+d, margin %+d%s\n", game, start_value, margin,
                losses.c_str());
    std::fflush(stdout);
  }
  std::printf("won %d of %d; %d started lost for %s, of which it won %d\n", wins, games,
              lost_starts, level.c_str(), lost_starts_won);
  return 0;
}
