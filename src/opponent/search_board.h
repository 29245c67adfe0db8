// The search's own copy of a position: 14 stone counts seen from the side to move, and a move
// function over them that the computer's look-ahead plays millions of times a second. It keeps
// the game's rules exactly (a test plays it against PlayMove); it knows nothing of colours,
// drawing or sound.
#pragma once

#include <array>
#include <cstdint>

#include "rules/game_state.h"

namespace tumbrix::search {

// Counts 0-5: the mover's pits in its sowing order (0 is the farthest from its store); 6: the
// mover's store; 7-12: the opponent's pits in the opponent's sowing order; 13: its store.
// Sowing runs 0, 1, ..., 12 and round again: the opponent's store is passed over.
inline constexpr int kPitsPerSide = 6;
inline constexpr int kMoverStore = 6;
inline constexpr int kOpponentStore = 13;
inline constexpr int kLapLength = 13;

struct Position {
  alignas(8) std::array<std::uint8_t, kPositionCount> counts{};
  // Always zero: the counts move as two whole words of eight bytes.
  std::array<std::uint8_t, 16 - kPositionCount> spare{};

  bool operator==(const Position&) const = default;
};

// The pit of the opponent's row that faces the mover's pit `pit`.
constexpr int FacingPit(int pit) { return 12 - pit; }

enum class MoveOutcome : std::uint8_t {
  kTurnPasses,  // the position is now seen from the other side, who moves next
  kExtraMove,   // the last stone went into the mover's store: the same side moves again
  kGameOver,    // a row is empty and every stone swept; still seen from the side that moved
};

// Plays the mover's non-empty pit `pit` (0-5): sowing, capture, extra move and, when either row
// is empty afterwards, the sweep of the other row's stones into its own store.
MoveOutcome Play(Position& position, int pit);

// The mover's store less the opponent's.
constexpr int StoreDifference(const Position& position) {
  return position.counts[kMoverStore] - position.counts[kOpponentStore];
}

int TotalStones(const Position& position);

// The game's board seen from `mover` (every count fits a byte: at most 255 stones in all).
Position FromBoard(const Board& board, Side mover);
// The board position of the mover's pit `pit` (0-5) and back.
PositionIndex BoardPit(Side mover, int pit);
int SearchPit(PositionIndex board_pit);

}  // namespace tumbrix::search
