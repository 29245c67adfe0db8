// Where the pits lie on the background picture, named once for the main loop that finds a click
// on a pit and for the drawing that shows it. The stores are not on the grid.
#pragma once

#include "rules/game_state.h"
#include "view/control_layout.h"

namespace tumbrix {

// Six columns 50 pixels wide with gaps of 20, two rows 80 pixels high with a gap of 40.
inline constexpr int kPitGridLeft = 120;
inline constexpr int kPitGridTop = 80;
inline constexpr int kPitColumns = 6;
inline constexpr int kPitColumnSpacing = 70;
inline constexpr int kPitRowSpacing = 120;
inline constexpr int kPitWidth = 50;
inline constexpr int kPitHeight = 80;

// Pits 1 to 6 on the upper row and 8 to 13 on the lower, left to right.
struct PitPlace {
  int column;  // 0 to 5, left to right
  int row;     // 0 upper, 1 lower
};
inline constexpr PitPlace PlaceOfPit(PositionIndex pit) { return {pit % 7 - 1, pit / 7}; }
inline constexpr PositionIndex PitAtPlace(PitPlace place) {
  return static_cast<PositionIndex>(1 + place.column + 7 * place.row);
}

// Where a click falls on the pit, both edges included.
inline constexpr ControlRect PitRect(PositionIndex pit) {
  const PitPlace place = PlaceOfPit(pit);
  const int left = kPitGridLeft + kPitColumnSpacing * place.column;
  const int top = kPitGridTop + kPitRowSpacing * place.row;
  return {left, top, left + kPitWidth, top + kPitHeight};
}
// The highlight's frame, a pixel lower and two taller than the click area; the stones land
// inside it.
inline constexpr ControlRect PitFrame(PositionIndex pit) {
  const ControlRect rect = PitRect(pit);
  return {rect.left, rect.top + 1, rect.right, rect.bottom + 2};
}
// The checks an empty pit is painted with, inside the frame down to the click area's bottom.
inline constexpr ControlRect PitInside(PositionIndex pit) {
  const ControlRect rect = PitRect(pit);
  return {rect.left + 1, rect.top + 2, rect.right - 1, rect.bottom};
}

}  // namespace tumbrix
