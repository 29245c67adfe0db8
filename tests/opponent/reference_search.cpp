#include "reference_search.h"

#include <algorithm>
#include <map>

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

// The exact values met so far, by position.
std::map<decltype(Position::counts), int> exact_values;

int ExactValue(const Position& position) {
  if (const auto known = exact_values.find(position.counts); known != exact_values.end())
    return known->second;
  int best = -1000;
  for (int pit = 0; pit < search::kPitsPerSide; ++pit) {
    if (position.counts[pit] != 0) best = std::max(best, ExactMoveValue(position, pit));
  }
  exact_values.emplace(position.counts, best);
  return best;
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
