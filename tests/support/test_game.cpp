#include "support/test_game.h"

#include <algorithm>

#include "view/number_text.h"

namespace tumbrix::testing {

PitContents Stones(std::initializer_list<int> colours) {
  PitContents stones;
  for (const int colour : colours) stones.push_back(static_cast<char>(colour));
  return stones;
}

PitContents Stones(int count, int colour) {
  // Parentheses choose the count-and-fill constructor; braces could make a list of two stones.
  return PitContents(static_cast<std::size_t>(count), static_cast<char>(colour));
}

Board BoardWithCounts(const PositionCounts& counts) {
  Board board;
  for (int position = 0; position < kPositionCount; ++position) {
    board[position] = Stones(counts[position]);
  }
  return board;
}

PositionCounts CountsOf(const Board& board) {
  PositionCounts counts{};
  for (int position = 0; position < kPositionCount; ++position) {
    counts[position] = static_cast<int>(board[position].size());
  }
  return counts;
}

int TotalStones(const Board& board) {
  int total = 0;
  for (const auto& position : board) total += static_cast<int>(position.size());
  return total;
}

bool AllStoneColoursValid(const Board& board) {
  // Empty positions pass. The lower bound matters where char is signed and a byte above 127 reads
  // as negative.
  return std::all_of(board.begin(), board.end(), [](const PitContents& position) {
    return std::all_of(position.begin(), position.end(),
                       [](char stone) { return stone >= 0 && stone < kStoneColourCount; });
  });
}

TestGame::TestGame() : recorder(&state.board) {
  NumberTextReader reader;
  state.sowing_successor = ReadSowingTable(reader);
  state.settings.SetStartUpDefaults();
  random.LogDrawsTo(&recorder);
}

}  // namespace tumbrix::testing
