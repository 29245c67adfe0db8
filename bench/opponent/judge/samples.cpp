#include "samples.h"

#include <algorithm>
#include <random>
#include <set>

#include "imperfect_play.h"

namespace judge {

Sample SamplePositions(int small_count, int large_count) {
  Sample sample;
  std::set<Position> chosen;
  std::mt19937_64 random(20);
  for (int game = 0; static_cast<int>(sample.small.size()) < small_count ||
                     static_cast<int>(sample.large.size()) < large_count;
       ++game) {
    const std::vector<Position> seen = ImperfectGame(3 + game % 4, random);
    std::vector<Position> small;
    std::vector<Position> large;
    for (const Position& position : seen) {
      if (LegalMoveCount(position) < 2) continue;
      const int stones = PitStones(position);
      if (stones >= 8 && stones <= 30) small.push_back(position);
      if (stones >= 31 && stones <= 44) large.push_back(position);
    }
    // Each position once: the starts of games would otherwise come back again and again.
    const auto pick = [&](std::vector<Position>& candidates, std::vector<Position>& group,
                          int wanted) {
      std::shuffle(candidates.begin(), candidates.end(), random);
      for (const Position& candidate : candidates) {
        if (static_cast<int>(group.size()) >= wanted) return;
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

std::vector<Position> TimingPositions(int games_per_stones) {
  std::vector<Position> positions;
  std::mt19937_64 random(7);
  for (int stones = 3; stones <= 6; ++stones) {
    positions.push_back(StartPosition(stones));
    for (int game = 0; game < games_per_stones; ++game) {
      const std::vector<Position> seen = ImperfectGame(stones, random);
      for (std::size_t ply = 1; ply < seen.size() && ply <= 12; ++ply) {
        if (LegalMoveCount(seen[ply]) >= 2) positions.push_back(seen[ply]);
      }
    }
  }
  return positions;
}

}  // namespace judge
