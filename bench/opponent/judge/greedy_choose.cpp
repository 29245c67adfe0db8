// The greedy player as a yardstick chooser in the choose command's language.
#include <iostream>
#include <string>

#include "imperfect_play.h"
#include "judge_board.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto position = judge::ParseLine(line);
    if (!position || judge::LegalMoveCount(*position) == 0) {
      std::cerr << "greedy: not a position with a move: " << line << "\n";
      return 2;
    }
    std::cout << judge::GreedyMove(*position) << std::endl;
  }
  return 0;
}
