// Where the main loop finds the pits and the controls on the background picture; the
// rectangles are the layouts the drawing uses too.
#pragma once

#include <cstdint>
#include <optional>

#include "controls/action_codes.h"
#include "rules/game_state.h"
#include "view/control_layout.h"
#include "view/pit_layout.h"

namespace tumbrix {

// The pit grid, shared by both buttons; the gaps between pits belong to none.
inline std::optional<PositionIndex> PitAt(int x, int y) {
  if (x < kPitGridLeft || y < kPitGridTop) return std::nullopt;
  const PitPlace place{(x - kPitGridLeft) / kPitColumnSpacing, (y - kPitGridTop) / kPitRowSpacing};
  if (place.column >= kPitColumns || place.row > 1) return std::nullopt;
  const PositionIndex pit = PitAtPlace(place);
  if (!PitRect(pit).Contains(x, y)) return std::nullopt;
  return pit;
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
