#include "reference_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace tumbrix::testing {
namespace {

using search::MoveOutcome;
using search::Position;

int HorizonValue(const Position& position, int pit_stone_weight) {
  const auto& counts = position.counts;
  int pits = 0;
  for (int pit = 0; pit < search::kPitsPerSide; ++pit) pits += counts[pit] - counts[7 + pit];
  return 4 * (counts[search::kMoverStore] - counts[search::kOpponentStore]) +
         pit_stone_weight * pits;
}

template <typename MoveValue>
std::vector<int> BestPits(const Position& position, MoveValue move_value) {
  std::vector<int> best;
  int best_value = 0;
  for (int pit = 0; pit < search::kPitsPerSide; ++pit) {
    if (position.counts[pit] == 0) continue;
    const int value = move_value(pit);
    if (best.empty() || value > best_value) {
      best = {pit};
      best_value = value;
    } else if (value == best_value) {
      best.push_back(pit);
    }
  }
  return best;
}

// The stores take no part in the play: the value of a position is its store difference and
// what best play gains from its pits alone. Those gains, by the pits.
struct PitsHash {
  std::size_t operator()(const std::array<std::uint8_t, 12>& pits) const {
    std::size_t hash = 0;
    for (const std::uint8_t count : pits) hash = hash * 131 + count;
    return hash;
  }
};
std::unordered_map<std::array<std::uint8_t, 12>, int, PitsHash> gains;

int ExactValue(const Position& position) {
  Position pits_alone = position;
  pits_alone.counts[search::kMoverStore] = 0;
  pits_alone.counts[search::kOpponentStore] = 0;
  std::array<std::uint8_t, 12> key{};
  for (int pit = 0; pit < search::kPitsPerSide; ++pit) {
    key[static_cast<std::size_t>(pit)] = position.counts[pit];
    key[static_cast<std::size_t>(6 + pit)] = position.counts[7 + pit];
  }
  auto known = gains.find(key);
  if (known == gains.end()) {
    int best = -1000;
    for (int pit = 0; pit < search::kPitsPerSide; ++pit) {
      if (pits_alone.counts[pit] != 0) best = std::max(best, ExactMoveValue(pits_alone, pit));
    }
    known = gains.emplace(key, best).first;
  }
  return search::StoreDifference(position) + known->second;
}

}  // namespace

int LookAheadMoveValue(const Position& position, int pit, int depth, int pit_stone_weight) {
  Position after = position;
  const MoveOutcome outcome = search::Play(after, pit);
  if (outcome == MoveOutcome::kGameOver) return 4 * search::StoreDifference(after);
  const int value = depth == 1 ? HorizonValue(after, pit_stone_weight)
                               : LookAheadValue(after, depth - 1, pit_stone_weight);
  return outcome == MoveOutcome::kTurnPasses ? -value : value;
}

int LookAheadValue(const Position& position, int depth, int pit_stone_weight) {
  int best = -100000;
  for (int pit = 0; pit < search::kPitsPerSide; ++pit) {
    if (position.counts[pit] != 0)
      best = std::max(best, LookAheadMoveValue(position, pit, depth, pit_stone_weight));
  }
  return best;
}

std::vector<int> LookAheadBestPits(const Position& position, int depth, int pit_stone_weight) {
  return BestPits(position, [&](int pit) {
    return LookAheadMoveValue(position, pit, depth, pit_stone_weight);
  });
}

int ExactMoveValue(const Position& position, int pit) {
  Position after = position;
  const MoveOutcome outcome = search::Play(after, pit);
  if (outcome == MoveOutcome::kGameOver) return search::StoreDifference(after);
  return outcome == MoveOutcome::kTurnPasses ? -ExactValue(after) : ExactValue(after);
}

std::vector<int> ExactBestPits(const Position& position) {
  return BestPits(position, [&](int pit) { return ExactMoveValue(position, pit); });
}

}  // namespace tumbrix::testing
