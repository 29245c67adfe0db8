/*
 * Applies a move to an array of fourteen places and settles what follows from it: an extra move, a
 * capture or the end of the game. Sow leaves its result in the view of the side that moved, and
 * NextMoverView turns the board round when the turn passes. Callers test game_over first, then ask
 * for the next view. The functions share no state, and ParseLine reads back what FormatLine
 * writes.
 */
#include "judge_board.h"

#include <charconv>

namespace judge {

namespace {

// The place after `place` for the mover's stones: the opponent's store is passed over.
int NextPlace(int place) {
  int next = place + 1;
  // Place 12 is followed by 0, so a lap has thirteen places.
  if (next == kOpponentStore) next = 0;
  return next;
}

}  // namespace

MoveResult Sow(const Position& position, int pit) {
  MoveResult result;
  Position& board = result.after;
  board = position;
  int hand = board[pit];
  // Emptied before sowing: thirteen stones from pit 2 end in pit 2 itself, which then holds one,
  // and so can capture.
  board[pit] = 0;
  int place = pit;
  while (hand > 0) {
    place = NextPlace(place);
    ++board[place];
    --hand;
  }
  if (place == kMoverStore) {
    result.mover_again = true;
  } else if (place < kPits && board[place] == 1 && board[12 - place] > 0) {
    // The last stone landed in an empty pit of the mover's row facing stones: both go home.
    board[kMoverStore] += board[12 - place] + 1;
    board[12 - place] = 0;
    board[place] = 0;
    result.captured = true;
  }
  // Counted after the capture, which can itself empty the opponent's row and so end the game.
  int mover_left = 0;
  int opponent_left = 0;
  for (int j = 0; j < kPits; ++j) {
    mover_left += board[j];
    opponent_left += board[7 + j];
  }
  if (mover_left == 0 || opponent_left == 0) {
    result.game_over = true;
    board[kMoverStore] += mover_left;
    board[kOpponentStore] += opponent_left;
    for (int j = 0; j < kPits; ++j) {
      board[j] = 0;
      board[7 + j] = 0;
    }
  }
  return result;
}

Position Flipped(const Position& position) {
  Position flipped;
  for (int i = 0; i < 7; ++i) {
    flipped[i] = position[7 + i];
    flipped[7 + i] = position[i];
  }
  return flipped;
}

Position NextMoverView(const MoveResult& result) {
  return result.mover_again ? result.after : Flipped(result.after);
}

int PitStones(const Position& position) {
  int total = 0;
  for (int j = 0; j < kPits; ++j) total += position[j] + position[7 + j];
  return total;
}

int StoreDifference(const Position& position) {
  return position[kMoverStore] - position[kOpponentStore];
}

bool IsLegalMove(const Position& position, int pit) {
  return pit >= 0 && pit < kPits && position[pit] > 0;
}

int LegalMoveCount(const Position& position) {
  int count = 0;
  for (int j = 0; j < kPits; ++j) count += position[j] > 0 ? 1 : 0;
  return count;
}

std::string FormatLine(const Position& position) {
  std::string line;
  for (int i = 0; i < kPlaces; ++i) {
    if (i > 0) line += ' ';
    line += std::to_string(position[i]);
  }
  return line;
}

std::optional<Position> ParseLine(std::string_view line) {
  Position position{};
  const char* cursor = line.data();
  const char* end = line.data() + line.size();
  for (int i = 0; i < kPlaces; ++i) {
    while (cursor < end && (*cursor == ' ' || *cursor == '\t')) ++cursor;
    // from_chars skips no blanks itself, hence the loop above; a number too large for an int also
    // gives nullopt.
    auto [next, error] = std::from_chars(cursor, end, position[i]);
    if (error != std::errc() || position[i] < 0) return std::nullopt;
    cursor = next;
  }
  while (cursor < end && (*cursor == ' ' || *cursor == '\t' || *cursor == '\r')) ++cursor;
  // A fifteenth number or other trailing text rejects the line.
  if (cursor != end) return std::nullopt;
  return position;
}

Position StartPosition(int stones_per_pit) {
  Position position{};
  for (int j = 0; j < kPits; ++j) {
    position[j] = stones_per_pit;
    position[7 + j] = stones_per_pit;
  }
  return position;
}

}  // namespace judge
