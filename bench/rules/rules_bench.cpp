// Whole games on the rules alone, from the deal to the final counts, with a presentation
// that does nothing: how fast the rules and the computer's choice are by themselves.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "opponent/move_choice.h"
#include "rules/rules.h"
#include "view/number_text.h"

namespace tumbrix {
namespace {

// Collects the side's non-empty pits (1 to 6 or 8 to 13) and picks one evenly. At least one must
// hold stones. With four collected, a draw of 0.6 gives index 2, the third.
PositionIndex RandomPit(const Board& board, Side side, RandomGenerator& picker) {
  PositionIndex pits[6];
  int count = 0;
  for (int pit = 7 * side + 1; pit <= 7 * side + 6; ++pit) {
    if (!board[pit].empty()) pits[count++] = static_cast<PositionIndex>(pit);
  }
  return pits[static_cast<int>(picker.NextUniform() * count)];
}

// range(0): stones per pit; range(1): 1 when the computer plays side 0.
void BM_WholeGames(benchmark::State& bench) {
  GameState state;
  NumberTextReader reader;
  state.sowing_successor = ReadSowingTable(reader);
  state.settings.SoundEnabled() = 1;
  state.settings.StonesPerPit() = static_cast<std::int16_t>(bench.range(0));
  state.settings.ComputerOpponent() = static_cast<std::int16_t>(bench.range(1));
  SilentPresentation presentation;
  RandomGenerator random(12345);
  RandomGenerator picker(67890);
  GameContext game{state, presentation, random};
  std::int64_t moves = 0;

  for (auto _ : bench) {
    StartNewGame(game);
    while (SideHasStones(state.board, 0) != 0 || SideHasStones(state.board, 1) != 0) {
      // A turn of -1 is the computer's; its thinking pause costs nothing here.
      const PositionIndex pit = state.computer_in_game != 0 && state.turn == -1
                                    ? ChooseComputerMove(game)
                                    : RandomPit(state.board, state.turn == 1 ? 1 : 0, picker);
      PlayMove(game, pit);
      ++moves;
    }
    benchmark::DoNotOptimize(state.board.data());
  }
  // One item is one whole game, so the rate reads as games per second.
  bench.SetItemsProcessed(bench.iterations());
  bench.counters["moves_per_game"] =
      benchmark::Counter(static_cast<double>(moves) / static_cast<double>(bench.iterations()));
}
BENCHMARK(BM_WholeGames)->ArgNames({"stones", "computer"})->ArgsProduct({{3, 4, 5, 6}, {0, 1}});

}  // namespace
}  // namespace tumbrix

BENCHMARK_MAIN();
