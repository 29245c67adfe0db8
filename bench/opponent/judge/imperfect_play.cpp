#include "imperfect_play.h"

namespace judge {

int GreedyMove(const Position& position) {
  int best_pit = -1;
  int best_score = -1;
  for (int pit = 0; pit < kPits; ++pit) {
    if (!IsLegalMove(position, pit)) continue;
    const MoveResult result = Sow(position, pit);
    int score = result.after[kMoverStore] - position[kMoverStore];
    if (result.mover_again && !result.game_over) score += 1000 + pit;
    if (score > best_score) {
      best_score = score;
      best_pit = pit;
    }
  }
  return best_pit;
}

int RandomMove(const Position& position, std::mt19937_64& random) {
  std::vector<int> legal;
  for (int pit = 0; pit < kPits; ++pit) {
    if (IsLegalMove(position, pit)) legal.push_back(pit);
  }
  return legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(random)];
}

std::vector<Position> ImperfectGame(int stones_per_pit, std::mt19937_64& random) {
  std::vector<Position> seen;
  Position position = StartPosition(stones_per_pit);
  std::bernoulli_distribution coin(0.5);
  for (;;) {
    seen.push_back(position);
    const int pit = coin(random) ? RandomMove(position, random) : GreedyMove(position);
    const MoveResult result = Sow(position, pit);
    if (result.game_over) return seen;
    position = NextMoverView(result);
  }
}

}  // namespace judge
