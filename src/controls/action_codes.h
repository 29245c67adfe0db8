// What the main loop asks for in a pass: one 16-bit code, numbered as the game always had them.
// 0 nothing; 2 to 7 and 9 to 14 a move from the pit at position code - 1; 15 and 16 the push
// buttons; 17 to 21 the option boxes 1 to 5; 22 to 25 the stones-per-pit buttons for 3 to 6.
#pragma once

#include <cstdint>

#include "rules/game_state.h"

namespace tumbrix {

using ActionCode = std::int16_t;

inline constexpr ActionCode kNoAction = 0;

// A move: the pit's position plus one. The stores never move, so 1 and 8 are never asked for;
// 8, the right store's, parts the upper row's codes from the lower row's.
constexpr ActionCode MoveCode(PositionIndex pit) { return static_cast<ActionCode>(pit + 1); }
constexpr PositionIndex PitOfMove(ActionCode code) { return static_cast<PositionIndex>(code - 1); }
inline constexpr ActionCode kRowsDividingCode = MoveCode(StoreOf(1));
constexpr bool IsMoveCode(ActionCode code) {
  return code >= MoveCode(0) && code <= MoveCode(kPositionCount - 1) && !IsStore(PitOfMove(code));
}

// The push buttons, new game above quit, 80 pixels apart.
inline constexpr ActionCode kNewGameCode = 15;
inline constexpr ActionCode kQuitCode = 16;

// The option boxes 1 to 5, top to bottom, numbered on from the push buttons: box n flips
// setting n - 1.
constexpr ActionCode OptionCode(int box) { return static_cast<ActionCode>(kQuitCode + box); }
inline constexpr ActionCode kFirstOptionCode = OptionCode(1);  // sound
inline constexpr ActionCode kComputerOpponentCode = OptionCode(4);
inline constexpr ActionCode kComputerMovesFirstCode = OptionCode(5);
inline constexpr ActionCode kLastOptionCode = kComputerMovesFirstCode;

// The stones-per-pit buttons for 3 to 6 stones, numbered on from the option boxes.
inline constexpr int kFewestStonesPerPit = 3;
inline constexpr int kMostStonesPerPit = 6;
constexpr ActionCode StonesPerPitCode(int stones) {
  return static_cast<ActionCode>(kLastOptionCode + 1 + stones - kFewestStonesPerPit);
}
constexpr std::int16_t StonesOfCode(ActionCode code) {
  return static_cast<std::int16_t>(code - (kLastOptionCode + 1) + kFewestStonesPerPit);
}
inline constexpr ActionCode kFirstStonesPerPitCode = StonesPerPitCode(kFewestStonesPerPit);
inline constexpr ActionCode kLastStonesPerPitCode = StonesPerPitCode(kMostStonesPerPit);

// The numbers are the game's own: derived above, kept here.
static_assert(kRowsDividingCode == 8 && kNewGameCode == 15 && kFirstOptionCode == 17 &&
              kLastOptionCode == 21 && kFirstStonesPerPitCode == 22 && kLastStonesPerPitCode == 25);

}  // namespace tumbrix
