// Where the main loop finds the pits and the controls on the background picture; the controls'
// rectangles are the panel's layout, which the drawing uses too.
#pragma once

#include <cstdint>
#include <optional>

#include "rules/game_state.h"
#include "view/control_layout.h"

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
inline bool InCountReadoutSwitch(int x, int y) { return kCountReadoutSwitch.Contains(x, y); }

// The new-game button above the quit button.
inline bool InPushButton(int x, int y) {
  return kNewGameButton.Contains(x, y) || kQuitButton.Contains(x, y);
}

// Option box 1 to 5, top to bottom; the four-pixel gaps between them belong to none.
inline std::optional<int> OptionBoxAt(int x, int y) {
  for (int box = 1; box <= kOptionBoxes; ++box) {
    if (OptionBoxRect(box - 1).Contains(x, y)) return box;
  }
  return std::nullopt;
}

// The round stones-per-pit button for 3 to 6 stones: a disc of the click radius.
// Any point may come in: the distances are taken in 64 bits and far ones are out before they
// are squared.
inline bool InStonesPerPitButton(int x, int y, int stones) {
  constexpr std::int64_t kRadius = kStonesPerPitClickRadius;
  const std::int64_t dx = std::int64_t{x} - StonesPerPitCentreX(stones - kFewestStonesPerPit);
  const std::int64_t dy = std::int64_t{y} - kStonesPerPitCentreY;
  if (dx < -kRadius || dx > kRadius || dy < -kRadius || dy > kRadius) return false;
  return dx * dx + dy * dy <= kRadius * kRadius;
}

}  // namespace tumbrix
