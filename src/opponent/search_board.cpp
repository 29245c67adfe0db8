#include "opponent/search_board.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace tumbrix::search {

namespace {

// The counts as two words of bytes: counts 0-7 and counts 8-13. Every count and every sum of
// counts fits a byte (at most 255 stones), so bytes add without carrying into each other.
struct Words {
  std::uint64_t low;
  std::uint64_t high;
};

static_assert(sizeof(Position) == 16);
// Count k is byte k % 8 of its word, as every machine the game is built for has it.
static_assert(std::endian::native == std::endian::little);

Words Load(const Position& position) {
  Words words{0, 0};
  const auto* bytes = reinterpret_cast<const unsigned char*>(&position);
  std::memcpy(&words.low, bytes, 8);
  std::memcpy(&words.high, bytes + 8, 8);
  return words;
}

// The words never touch the spare bytes: no count is ever added there.
void Save(const Words& words, Position& position) {
  auto* bytes = reinterpret_cast<unsigned char*>(&position);
  std::memcpy(bytes, &words.low, 8);
  std::memcpy(bytes + 8, &words.high, 8);
}

constexpr std::uint64_t Byte(int k) { return std::uint64_t{1} << (8 * k); }

// One stone in each of the lap's positions `first` to `first + length - 1`, wrapping round after
// 12 (the opponent's store is passed over): the words to add.
constexpr Words LapRun(int first, int length) {
  Words words{0, 0};
  for (int k = first; k < first + length; ++k) {
    const int at = k % kLapLength;
    if (at < 8) {
      words.low += Byte(at);
    } else {
      words.high += Byte(at - 8);
    }
  }
  return words;
}

// The stones a move of pit `pit` sows past its whole laps, by their count (0-12).
constexpr auto kRunAfter = [] {
  std::array<std::array<Words, kLapLength>, kPitsPerSide> runs{};
  for (int pit = 0; pit < kPitsPerSide; ++pit) {
    for (int rest = 0; rest < kLapLength; ++rest) runs[pit][rest] = LapRun(pit + 1, rest);
  }
  return runs;
}();
constexpr Words kWholeLap = LapRun(0, kLapLength);

// The mover's pits (counts 0-5) and the opponent's (counts 7-12) within the words.
constexpr std::uint64_t kMoverPits = Byte(kPitsPerSide) - 1;
constexpr std::uint64_t kOpponentPitsLow = 0xFFULL * Byte(7);  // count 7
constexpr std::uint64_t kOpponentPitsHigh = Byte(5) - 1;       // counts 8-12

// The sum of the bytes of a word.
constexpr int ByteSum(std::uint64_t word) {
  return static_cast<int>((word * 0x0101010101010101ULL) >> 56);
}

int CountOf(const Words& words, int k) {
  return static_cast<int>(k < 8 ? words.low >> (8 * k) : words.high >> (8 * (k - 8))) & 0xFF;
}

void Clear(Words& words, int k) {
  if (k < 8) {
    words.low &= ~(0xFFULL * Byte(k));
  } else {
    words.high &= ~(0xFFULL * Byte(k - 8));
  }
}

// When either row is empty, the other row's stones go to that side's own store: true then.
bool SweepIfRowEmpty(Words& words) {
  const std::uint64_t mover = words.low & kMoverPits;
  const std::uint64_t opponent_low = words.low & kOpponentPitsLow;
  const std::uint64_t opponent_high = words.high & kOpponentPitsHigh;
  if (mover != 0 && (opponent_low | opponent_high) != 0) return false;
  const auto mover_pits = static_cast<std::uint64_t>(ByteSum(mover));
  // Count 7 is the low word's last byte, counts 8-12 the high word's first five: one word holds
  // them all.
  const auto opponent_pits = static_cast<std::uint64_t>(ByteSum(opponent_low | opponent_high));
  words.low = (words.low & ~(kMoverPits | opponent_low)) + mover_pits * Byte(kMoverStore);
  words.high = (words.high & ~kOpponentPitsHigh) + opponent_pits * Byte(kOpponentStore - 8);
  return true;
}

// Counts 0-6 and 7-13 change places.
Words SeenFromTheOtherSide(const Words& words) {
  const std::uint64_t mover_half = words.low & (Byte(7) - 1);
  const std::uint64_t opponent_half = (words.low >> 56) | (words.high << 8);
  return {opponent_half | (mover_half << 56), mover_half >> 8};
}

}  // namespace

MoveOutcome Play(Position& position, int pit) {
  Words words = Load(position);
  const int stones = CountOf(words, pit);
  assert(pit >= 0 && pit < kPitsPerSide && stones != 0);
  Clear(words, pit);
  // Whole laps put a stone in each of the 13 positions sown, the emptied pit included.
  const int laps = stones / kLapLength;
  if (laps != 0) {
    words.low += kWholeLap.low * static_cast<std::uint64_t>(laps);
    words.high += kWholeLap.high * static_cast<std::uint64_t>(laps);
  }
  const int rest = stones % kLapLength;
  const Words& run = kRunAfter[static_cast<std::size_t>(pit)][static_cast<std::size_t>(rest)];
  words.low += run.low;
  words.high += run.high;
  int last = pit + rest;
  if (last >= kLapLength) last -= kLapLength;

  MoveOutcome outcome = MoveOutcome::kTurnPasses;
  if (last == kMoverStore) {
    outcome = SweepIfRowEmpty(words) ? MoveOutcome::kGameOver : MoveOutcome::kExtraMove;
  } else {
    // The last stone lands in an empty pit of the mover's row: it captures the stones facing
    // it.
    if (last < kPitsPerSide && CountOf(words, last) == 1) {
      const int facing = FacingPit(last);
      const int captured = CountOf(words, facing);
      if (captured != 0) {
        Clear(words, last);
        Clear(words, facing);
        words.low += static_cast<std::uint64_t>(captured + 1) * Byte(kMoverStore);
      }
    }
    if (SweepIfRowEmpty(words)) {
      outcome = MoveOutcome::kGameOver;
    } else {
      words = SeenFromTheOtherSide(words);
    }
  }
  Save(words, position);
  return outcome;
}

int TotalStones(const Position& position) {
  int total = 0;
  for (const std::uint8_t count : position.counts) total += count;
  return total;
}

PositionIndex BoardPit(Side mover, int pit) {
  // Side 0 sows from pit 6 down to pit 1, side 1 from pit 8 up to pit 13.
  return static_cast<PositionIndex>(mover == 0 ? 6 - pit : 8 + pit);
}

int SearchPit(PositionIndex board_pit) { return board_pit <= 6 ? 6 - board_pit : board_pit - 8; }

Position FromBoard(const Board& board, Side mover) {
  Position position;
  const Side opponent = static_cast<Side>(1 - mover);
  for (int pit = 0; pit < kPitsPerSide; ++pit) {
    position.counts[pit] = static_cast<std::uint8_t>(board[BoardPit(mover, pit)].size());
    position.counts[kMoverStore + 1 + pit] =
        static_cast<std::uint8_t>(board[BoardPit(opponent, pit)].size());
  }
  position.counts[kMoverStore] = static_cast<std::uint8_t>(board[StoreOf(mover)].size());
  position.counts[kOpponentStore] = static_cast<std::uint8_t>(board[StoreOf(opponent)].size());
  return position;
}

}  // namespace tumbrix::search
