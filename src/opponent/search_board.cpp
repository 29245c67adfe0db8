#include "opponent/search_board.h"

#include <cassert>
#include <utility>

namespace tumbrix::search {

namespace {

// When either row is empty, the other row's stones go to that side's own store: true then.
bool SweepIfRowEmpty(Position& position) {
  auto& counts = position.counts;
  int mover_pits = 0;
  int opponent_pits = 0;
  for (int pit = 0; pit < kPitsPerSide; ++pit) {
    mover_pits += counts[pit];
    opponent_pits += counts[kMoverStore + 1 + pit];
  }
  if (mover_pits != 0 && opponent_pits != 0) return false;
  for (int pit = 0; pit < kPitsPerSide; ++pit) {
    counts[pit] = 0;
    counts[kMoverStore + 1 + pit] = 0;
  }
  counts[kMoverStore] = static_cast<std::uint8_t>(counts[kMoverStore] + mover_pits);
  counts[kOpponentStore] = static_cast<std::uint8_t>(counts[kOpponentStore] + opponent_pits);
  return true;
}

void SeenFromTheOtherSide(Position& position) {
  for (int k = 0; k <= kMoverStore; ++k)
    std::swap(position.counts[k], position.counts[k + kMoverStore + 1]);
}

}  // namespace

MoveOutcome Play(Position& position, int pit) {
  auto& counts = position.counts;
  assert(pit >= 0 && pit < kPitsPerSide && counts[pit] != 0);
  const int stones = counts[pit];
  counts[pit] = 0;
  // Whole laps put a stone in each of the 13 positions sown, the emptied pit included.
  const int laps = stones / kLapLength;
  if (laps != 0) {
    for (int k = 0; k < kLapLength; ++k) counts[k] = static_cast<std::uint8_t>(counts[k] + laps);
  }
  const int rest = stones % kLapLength;
  int last = pit + rest;
  if (last < kLapLength) {
    for (int k = pit + 1; k <= last; ++k) ++counts[k];
  } else {
    for (int k = pit + 1; k < kLapLength; ++k) ++counts[k];
    last -= kLapLength;
    for (int k = 0; k <= last; ++k) ++counts[k];
  }

  if (last == kMoverStore) {
    return SweepIfRowEmpty(position) ? MoveOutcome::kGameOver : MoveOutcome::kExtraMove;
  }
  // The last stone lands in an empty pit of the mover's row: it captures the stones facing it.
  if (last < kPitsPerSide && counts[last] == 1 && counts[FacingPit(last)] != 0) {
    counts[kMoverStore] =
        static_cast<std::uint8_t>(counts[kMoverStore] + counts[FacingPit(last)] + 1);
    counts[FacingPit(last)] = 0;
    counts[last] = 0;
  }
  if (SweepIfRowEmpty(position)) return MoveOutcome::kGameOver;
  SeenFromTheOtherSide(position);
  return MoveOutcome::kTurnPasses;
}

int TotalStones(const Position& position) {
  int total = 0;
  for (const std::uint8_t count : position.counts) total += count;
  return total;
}

PositionIndex BoardPit(Side mover, int pit) {
  // Side 0 sows from pit 6 down to pit 1, side 1 from pit 8 up to pit 13.
  return static_cast<PositionIndex>(mover == 0 ? 6 - pit : 8 + pit);
}

int SearchPit(PositionIndex board_pit) { return board_pit <= 6 ? 6 - board_pit : board_pit - 8; }

Position FromBoard(const Board& board, Side mover) {
  Position position;
  const Side opponent = static_cast<Side>(1 - mover);
  for (int pit = 0; pit < kPitsPerSide; ++pit) {
    position.counts[pit] = static_cast<std::uint8_t>(board[BoardPit(mover, pit)].size());
    position.counts[kMoverStore + 1 + pit] =
        static_cast<std::uint8_t>(board[BoardPit(opponent, pit)].size());
  }
  position.counts[kMoverStore] = static_cast<std::uint8_t>(board[StoreOf(mover)].size());
  position.counts[kOpponentStore] = static_cast<std::uint8_t>(board[StoreOf(opponent)].size());
  return position;
}

}  // namespace tumbrix::search
