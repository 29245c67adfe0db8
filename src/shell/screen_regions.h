// Where the main loop finds the pits and the controls on the background picture.
#pragma once

#include <cstdint>
#include <optional>

#include "rules/game_state.h"

namespace tumbrix {

// The pit grid, shared by both buttons: six columns 50 pixels wide with gaps of 20, two rows
// 80 pixels high with a gap of 40. The stores are not on it.
inline std::optional<PositionIndex> PitAt(int x, int y) {
  if (x < 120 || x > 520 || y < 80 || y > 280) return std::nullopt;
  if ((x - 120) % 70 > 50 || (y - 80) % 120 > 80) return std::nullopt;
  const int column = (x - 120) / 70;
  const int row = (y - 80) / 120;
  return static_cast<PositionIndex>(1 + column + 7 * row);
}

// The right-click switch of the pit-count read-out.
inline bool InCountReadoutSwitch(int x, int y) {
  return x >= 380 && x <= 600 && y >= 321 && y <= 381;
}

// The new-game button above the quit button.
inline bool InPushButton(int x, int y) {
  return x >= 40 && x <= 140 && ((y >= 320 && y <= 380) || (y >= 400 && y <= 460));
}

// Option box 1 to 5, top to bottom; the four-pixel gaps between them belong to none.
inline std::optional<int> OptionBoxAt(int x, int y) {
  if (x < 180 || x > 195) return std::nullopt;
  for (int box = 1; box <= 5; ++box) {
    if (y >= 300 + 20 * box && y <= 315 + 20 * box) return box;
  }
  return std::nullopt;
}

// The round stones-per-pit button for 3 to 6 stones: a disc of radius 8.
// Any point may come in: the distances are taken in 64 bits and far ones are out before they
// are squared.
inline bool InStonesPerPitButton(int x, int y, int stones) {
  const std::int64_t dx = std::int64_t{x} - (68 + 40 * stones);
  const std::int64_t dy = std::int64_t{y} - 456;
  if (dx < -8 || dx > 8 || dy < -8 || dy > 8) return false;
  return dx * dx + dy * dy <= 64;
}

}  // namespace tumbrix
