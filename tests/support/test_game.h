// A fresh game in one line: the state as start-up leaves it (sowing table from the number
// text, sound on, 3 stones per pit), a recorder watching its board and a scripted random
// generator whose draws appear in the recorder's log.
#pragma once

#include <array>
#include <initializer_list>

#include "rules/rules.h"
#include "support/recording_presentation.h"
#include "support/scripted_random.h"

namespace tumbrix::testing {

using PositionCounts = std::array<int, kPositionCount>;

// A position holding these colours, first arrival first.
PitContents Stones(std::initializer_list<int> colours);
// A position holding `count` stones of one colour.
PitContents Stones(int count, int colour = 0);
// A board with these numbers of stones, all of colour 0.
Board BoardWithCounts(const PositionCounts& counts);
PositionCounts CountsOf(const Board& board);
int TotalStones(const Board& board);
// True when every byte of every position is a colour 0-3.
bool AllStoneColoursValid(const Board& board);

struct TestGame {
  TestGame();
  TestGame(const TestGame&) = delete;
  TestGame& operator=(const TestGame&) = delete;

  GameState state;
  RecordingPresentation recorder;
  ScriptedRandom random;
  GameContext context{state, recorder, random};
};

}  // namespace tumbrix::testing
