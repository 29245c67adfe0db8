// A yardstick chooser in the choose command's language: an extra move first (the one nearest the
// store, which leaves the others playable), else the move that puts the most stones in the store
// now, else the first pit.
#include <iostream>
#include <string>

#include "judge_board.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto position = judge::ParseLine(line);
    if (!position || judge::LegalMoveCount(*position) == 0) {
      std::cerr << "greedy: not a position with a move: " << line << "\n";
      return 2;
    }
    int best_pit = -1;
    int best_score = -1;
    for (int pit = 0; pit < judge::kPits; ++pit) {
      if (!judge::IsLegalMove(*position, pit)) continue;
      const judge::MoveResult result = judge::Sow(*position, pit);
      int score = result.after[judge::kMoverStore] - (*position)[judge::kMoverStore];
      if (result.mover_again && !result.game_over) score += 1000 + pit;
      if (score > best_score) {
        best_score = score;
        best_pit = pit;
      }
    }
    std::cout << best_pit << std::endl;
  }
  return 0;
}
