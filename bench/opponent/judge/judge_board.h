// The judge's own board, written apart from the game's rules so that it can judge the levels.
// A position is seen from the side to move, as the choose command reads it: the mover's six pits
// in its sowing order (the pit farthest from its store first), its store, the opponent's six pits
// in the opponent's sowing order, the opponent's store. Sowing runs round those fourteen places,
// passing over the opponent's store; the mover's pit j faces the opponent's pit 5 - j.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace judge {

inline constexpr int kPits = 6;
inline constexpr int kMoverStore = 6;
inline constexpr int kOpponentStore = 13;
inline constexpr int kPlaces = 14;

using Position = std::array<int, kPlaces>;

struct MoveResult {
  Position after;            // still seen from the side that moved
  bool mover_again = false;  // the last stone went into the mover's store
  bool captured = false;
  bool game_over = false;  // a row is empty: each side's pit stones went into its own store
};

// Sows the mover's pit (0-5, not empty) and settles the outcome.
MoveResult Sow(const Position& position, int pit);

// The position as the side that moves next sees it.
Position NextMoverView(const MoveResult& result);

// The same places seen from the other side.
Position Flipped(const Position& position);

int PitStones(const Position& position);
int StoreDifference(const Position& position);
bool IsLegalMove(const Position& position, int pit);
int LegalMoveCount(const Position& position);

// A line of the choose command's input, and back.
std::string FormatLine(const Position& position);
std::optional<Position> ParseLine(std::string_view line);

// The start of a game with that many stones a pit.
Position StartPosition(int stones_per_pit);

}  // namespace judge
