// Checks of what the rules' callers guarantee; they fire in debug builds only, so that a
// caller's fault shows where it is made instead of as a corrupted board later on.
#pragma once

#include "rules/game_state.h"

namespace tumbrix {

inline constexpr bool IsPosition(int position) {
  return position >= 0 && position < kPositionCount;
}
inline constexpr bool IsPit(int position) { return IsPosition(position) && position % 7 != 0; }
inline constexpr bool IsStoneColour(int colour) {
  return colour >= 0 && colour < kStoneColourCount;
}

}  // namespace tumbrix
