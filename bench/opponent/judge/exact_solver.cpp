/*
 * Solves sowing positions exactly: a value is how many more stones the side to move gains than its
 * opponent by the end of the game, both playing their best. The search sees twelve pit counts
 * without the stores, whose difference is added back at the end. EndgameTable holds the value of
 * each arrangement up to a stone limit, filled from fewer stones to more or read from a cache
 * file. ExactSolver searches alpha-beta above that limit, keeps bounds in a hash table between
 * calls, and looks the value up once few enough stones are left.
 */
#include "exact_solver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace judge {

namespace {

// Real values run from -stones to stones, so this marks an empty slot without clashing as long as
// the table holds at most 127 stones.
constexpr std::int8_t kUnknown = -128;
constexpr int kInfinity = 1000;

enum class Outcome { kTurnPasses, kMoverAgain, kGameOver };

struct FastMove {
  Pits after;  // seen from the side to move next
  int gain;    // stones the mover gains over the opponent by this move
  int stones;  // stones left in the pits
  Outcome outcome;
};

// The solver's own sowing on the twelve pits: laps at once, the rest one by one round the
// thirteen places the mover sows into (its six pits, its store, the opponent's six pits).
FastMove SowPits(const Pits& pits, int stones, int pit) {
  // Places 0-5 are the mover's pits, 6 its store and 7-12 the opponent's pits, so pit i faces
  // place 12 - i. The store starts at zero and ends up holding this move's gain alone.
  std::uint8_t cycle[13];
  std::memcpy(cycle, pits.stones, 6);
  cycle[6] = 0;
  std::memcpy(cycle + 7, pits.stones + 6, 6);
  int hand = cycle[pit];
  cycle[pit] = 0;
  // With 17 stones in pit 2, one lap adds a stone to all thirteen places, the emptied pit
  // included, and the remaining 4 go to places 3, 4, 5 and 6, ending in the store.
  const int laps = hand / 13;
  if (laps > 0) {
    for (int i = 0; i < 13; ++i) cycle[i] = static_cast<std::uint8_t>(cycle[i] + laps);
  }
  int place = pit;
  for (int rest = hand % 13; rest > 0; --rest) {
    place = place == 12 ? 0 : place + 1;
    ++cycle[place];
  }
  const int last = (pit + hand) % 13;
  FastMove move;
  move.outcome = Outcome::kTurnPasses;
  if (last == 6) {
    move.outcome = Outcome::kMoverAgain;
  } else if (last < 6 && cycle[last] == 1 && cycle[12 - last] > 0) {
    // A count of 1 means the last stone fell into an empty pit, or came back to its own after
    // exactly 13 stones. It is won with the stones facing it; when none face it, it stays where it
    // is.
    cycle[6] = static_cast<std::uint8_t>(cycle[6] + cycle[12 - last] + 1);
    cycle[12 - last] = 0;
    cycle[last] = 0;
  }
  int gain = cycle[6];
  int mover_left = 0;
  int opponent_left = 0;
  for (int j = 0; j < 6; ++j) {
    mover_left += cycle[j];
    opponent_left += cycle[7 + j];
  }
  // Either row running empty ends the game, and the stones left go to the side whose row holds
  // them: a gain of 1 with 3 stones left to the opponent makes -2.
  if (mover_left == 0 || opponent_left == 0) {
    move.outcome = Outcome::kGameOver;
    move.gain = gain + mover_left - opponent_left;
    move.stones = 0;
    std::memset(move.after.stones, 0, 12);
    return move;
  }
  move.gain = gain;
  move.stones = stones - gain;
  // The side to move next must come first in `after`, so the halves change places only when the
  // turn passes.
  if (move.outcome == Outcome::kMoverAgain) {
    std::memcpy(move.after.stones, cycle, 6);
    std::memcpy(move.after.stones + 6, cycle + 7, 6);
  } else {
    std::memcpy(move.after.stones, cycle + 7, 6);
    std::memcpy(move.after.stones + 6, cycle, 6);
  }
  return move;
}

// What a move is worth to the rest of the game: its gain, plus or minus what follows.
int ChildValue(const FastMove& move, int rest_after) {
  switch (move.outcome) {
    case Outcome::kGameOver:
      return move.gain;
    case Outcome::kMoverAgain:
      return move.gain + rest_after;
    case Outcome::kTurnPasses:
      break;
  }
  return move.gain - rest_after;
}

}  // namespace

// Leaves the stores (places 6 and 13) out, so positions that differ only there share one table
// entry. Each pit must fit a byte.
Pits PitsOf(const Position& position, int* stones) {
  Pits pits;
  int total = 0;
  for (int j = 0; j < 6; ++j) {
    pits.stones[j] = static_cast<std::uint8_t>(position[j]);
    pits.stones[6 + j] = static_cast<std::uint8_t>(position[7 + j]);
    total += position[j] + position[7 + j];
  }
  *stones = total;
  return pits;
}

// ---------------------------------------------------------------------------------------------
// The endgame table.

EndgameTable::EndgameTable(int max_stones, int threads, const std::string& cache_file)
    : max_stones_(max_stones) {
  const int n = max_stones;
  // below_[k][s][p] counts the arrangements of s stones in k pits whose first pit holds fewer than
  // p. For k = 2, s = 3, p = 2 that is 2: first pit 0 or 1.
  below_.assign(13 * (n + 1) * (n + 2), 0);
  // ways[k][s]: arrangements of s stones in k pits, C(s + k - 1, k - 1).
  std::vector<std::uint64_t> ways(13 * (n + 1), 0);
  for (int s = 0; s <= n; ++s) ways[1 * (n + 1) + s] = 1;
  for (int k = 2; k <= 12; ++k) {
    for (int s = 0; s <= n; ++s) {
      std::uint64_t total = 0;
      for (int first = 0; first <= s; ++first) total += ways[(k - 1) * (n + 1) + s - first];
      ways[k * (n + 1) + s] = total;
    }
  }
  for (int k = 2; k <= 12; ++k) {
    for (int s = 0; s <= n; ++s) {
      std::uint64_t total = 0;
      for (int p = 0; p <= s + 1; ++p) {
        below_[(k * (n + 1) + s) * (n + 2) + p] = total;
        if (p <= s) total += ways[(k - 1) * (n + 1) + s - p];
      }
    }
  }
  // Layers lie one after another by stone count: layer 0 has 1 arrangement and layer 1 has 12, so
  // layer 2 starts at 13.
  layer_start_.assign(n + 2, 0);
  for (int s = 0; s <= n; ++s) layer_start_[s + 1] = layer_start_[s] + ways[12 * (n + 1) + s];
  values_.assign(layer_start_[n + 1], kUnknown);

  if (!cache_file.empty()) {
    std::ifstream in(cache_file, std::ios::binary);
    if (in) {
      in.read(reinterpret_cast<char*>(values_.data()),
              static_cast<std::streamsize>(values_.size()));
      // Only the length is checked: a file made for another stone limit has another size and leads
      // to a fresh build.
      if (in.gcount() == static_cast<std::streamsize>(values_.size()) &&
          in.peek() == std::ifstream::traits_type::eof()) {
        return;
      }
      // A short read has already overwritten part of the table, and ComputeOne would take those
      // bytes for finished values.
      std::fill(values_.begin(), values_.end(), kUnknown);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  Compute(threads);
  build_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  was_computed_ = true;
  if (!cache_file.empty()) {
    // The inner block closes the stream before the rename, so a run stopped while writing leaves a
    // .part file and not a cut-off cache.
    const std::string part = cache_file + ".part";
    {
      std::ofstream out(part, std::ios::binary);
      out.write(reinterpret_cast<const char*>(values_.data()),
                static_cast<std::streamsize>(values_.size()));
    }
    std::rename(part.c_str(), cache_file.c_str());
  }
}

// Ranks an arrangement in dictionary order within its layer; the twelfth pit follows from the
// other eleven. In layer 1, a stone in pit 11 gives 1 + 0 = 1, and one in pit 0 gives 1 + 11 = 12.
// The pits must add up to `stones`, at most max_stones_.
std::size_t EndgameTable::Index(const Pits& pits, int stones) const {
  const int n = max_stones_;
  std::uint64_t index = layer_start_[stones];
  int left = stones;
  for (int i = 0; i < 11; ++i) {
    const int k = 12 - i;
    index += below_[(k * (n + 1) + left) * (n + 2) + pits.stones[i]];
    left -= pits.stones[i];
  }
  return index;
}

int EndgameTable::ComputeOne(const Pits& pits, int stones) {
  const std::size_t index = Index(pits, stones);
  // Threads on the same layer may reach the same position and both work it out. They store the
  // same number and nothing else depends on the store's timing, so relaxed order is enough.
  std::atomic_ref<std::int8_t> slot(values_[index]);
  const std::int8_t known = slot.load(std::memory_order_relaxed);
  if (known != kUnknown) return known;
  int mover_left = 0;
  for (int j = 0; j < 6; ++j) mover_left += pits.stones[j];
  int best;
  if (mover_left == 0 || mover_left == stones) {
    // A row is empty: the game ended before this could be the mover's turn. Filled all the same.
    best = 2 * mover_left - stones;
  } else {
    best = -kInfinity;
    for (int pit = 0; pit < 6; ++pit) {
      if (pits.stones[pit] == 0) continue;
      const FastMove move = SowPits(pits, stones, pit);
      int rest = 0;
      if (move.outcome != Outcome::kGameOver) {
        // Fewer stones: an earlier layer, done. As many: this layer, and each such move brings
        // stones nearer the mover's store, so the chain ends.
        rest = move.stones < stones ? values_[Index(move.after, move.stones)]
                                    : ComputeOne(move.after, move.stones);
      }
      best = std::max(best, ChildValue(move, rest));
    }
  }
  slot.store(static_cast<std::int8_t>(best), std::memory_order_relaxed);
  return best;
}

// ComputeOne reads smaller layers without atomics, so each layer must be complete before the next
// begins.
void EndgameTable::Compute(int threads) {
  for (int stones = 0; stones <= max_stones_; ++stones) {
    const std::uint64_t first = layer_start_[stones];
    const std::uint64_t count = layer_start_[stones + 1] - first;
    std::atomic<std::uint64_t> next_chunk{0};
    constexpr std::uint64_t kChunk = 1 << 14;
    auto work = [&] {
      for (;;) {
        const std::uint64_t begin = next_chunk.fetch_add(kChunk);
        if (begin >= count) return;
        const std::uint64_t end = std::min(count, begin + kChunk);
        // Unrank the chunk's first arrangement, then step through the rest in order.
        Pits pits{};
        std::uint64_t rank = begin;
        int left = stones;
        const int n = max_stones_;
        // The inverse of Index: each pit takes the largest count whose below_ entry does not
        // exceed the remaining rank.
        for (int i = 0; i < 11; ++i) {
          const int k = 12 - i;
          int p = 0;
          while (p < left && below_[(k * (n + 1) + left) * (n + 2) + p + 1] <= rank) ++p;
          rank -= below_[(k * (n + 1) + left) * (n + 2) + p];
          pits.stones[i] = static_cast<std::uint8_t>(p);
          left -= p;
        }
        pits.stones[11] = static_cast<std::uint8_t>(left);
        for (std::uint64_t r = begin; r < end; ++r) {
          ComputeOne(pits, stones);
          // The next arrangement: raise the pit before the last non-empty one, the rest to the end.
          int last = 11;
          while (last > 0 && pits.stones[last] == 0) --last;
          // All stones in pit 0, or no stones, is the layer's last arrangement.
          if (last == 0) break;
          // If the last two pits hold 0 and 2, the steps go to 1 and 1, then 2 and 0; after that
          // pit 9 is raised and the one stone left over goes to pit 11.
          const int moved = pits.stones[last];
          pits.stones[last] = 0;
          ++pits.stones[last - 1];
          pits.stones[11] = static_cast<std::uint8_t>(moved - 1);
        }
      }
    };
    // The calling thread works too, so threads - 1 are started. The joins are what close the
    // layer.
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& thread : pool) thread.join();
  }
}

// ---------------------------------------------------------------------------------------------
// The search.

ExactSolver::ExactSolver(const EndgameTable& endgame, int table_bits)
    : endgame_(endgame),
      entries_(std::size_t{1} << table_bits),
      mask_((std::uint64_t{1} << table_bits) - 4) {
  // Zero stones marks a free entry. Search stores only positions above the endgame limit, so a
  // used entry cannot have zero. The mask clears the low two bits to start each bucket at a
  // multiple of four.
  for (auto& entry : entries_) entry.stones = 0;
}

namespace {

std::uint64_t HashOf(const Pits& pits) {
  std::uint64_t low;
  std::uint32_t high;
  std::memcpy(&low, pits.stones, 8);
  std::memcpy(&high, pits.stones + 8, 4);
  std::uint64_t h =
      low * 0x9E3779B97F4A7C15ull ^ (high + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h;
}

}  // namespace

// The whole key is compared, so positions with equal hashes are not confused, only crowded into
// one bucket of four.
ExactSolver::Entry* ExactSolver::Probe(const Pits& pits) {
  Entry* bucket = &entries_[HashOf(pits) & mask_];
  for (int i = 0; i < 4; ++i) {
    if (bucket[i].stones != 0 && std::memcmp(bucket[i].key, pits.stones, 12) == 0)
      return &bucket[i];
  }
  return nullptr;
}

void ExactSolver::Store(const Pits& pits, int stones, int alpha, int beta, int value,
                        int best_move) {
  Entry* entry = Probe(pits);
  if (entry == nullptr) {
    Entry* bucket = &entries_[HashOf(pits) & mask_];
    entry = &bucket[0];
    // The entry with the fewest stones gives way, as the cheapest to search again; free entries,
    // with zero, go first.
    for (int i = 1; i < 4; ++i) {
      if (bucket[i].stones < entry->stones) entry = &bucket[i];
    }
    std::memcpy(entry->key, pits.stones, 12);
    entry->stones = static_cast<std::uint8_t>(stones);
    entry->lower = static_cast<std::int8_t>(-stones);
    entry->upper = static_cast<std::int8_t>(stones);
  }
  // A result at or below alpha is only an upper bound, one at or above beta only a lower bound,
  // and one between them is exact. Bounds already in the entry are tightened, not replaced.
  if (value <= alpha) {
    entry->upper = static_cast<std::int8_t>(std::min<int>(entry->upper, value));
  } else if (value >= beta) {
    entry->lower = static_cast<std::int8_t>(std::max<int>(entry->lower, value));
  } else {
    entry->lower = entry->upper = static_cast<std::int8_t>(value);
  }
  entry->best_move = static_cast<std::uint8_t>(best_move);
}

int ExactSolver::Search(const Pits& pits, int stones, int alpha, int beta) {
  ++nodes_;
  if (stones <= endgame_.max_stones()) return endgame_.Value(pits, stones);
  // What is still to be won lies within the stones left.
  if (alpha >= stones) return stones;
  // The mover cannot do worse than lose all the stones left, so this bound already settles the
  // window.
  if (beta <= -stones) return -stones;
  int tt_move = -1;
  if (const Entry* entry = Probe(pits)) {
    if (entry->lower >= beta) return entry->lower;
    if (entry->upper <= alpha) return entry->upper;
    if (entry->lower == entry->upper) return entry->lower;
    alpha = std::max<int>(alpha, entry->lower);
    beta = std::min<int>(beta, entry->upper);
    tt_move = entry->best_move;
  }
  FastMove moves[6];
  int pit_of[6];
  int order[6];
  int score[6];
  int count = 0;
  for (int pit = 0; pit < 6; ++pit) {
    if (pits.stones[pit] == 0) continue;
    moves[count] = SowPits(pits, stones, pit);
    const FastMove& move = moves[count];
    // The table's move, then extra moves (nearest the store first, keeping the others), then by
    // stones won now.
    int s = move.gain * 16;
    if (move.outcome == Outcome::kMoverAgain) s += 2000 + pit;
    if (move.outcome == Outcome::kGameOver) s += 1000;
    if (pit == tt_move) s += 100000;
    score[count] = s;
    pit_of[count] = pit;
    order[count] = count;
    ++count;
  }
  for (int i = 1; i < count; ++i) {
    const int moving = order[i];
    int k = i;
    for (; k > 0 && score[order[k - 1]] < score[moving]; --k) order[k] = order[k - 1];
    order[k] = moving;
  }
  // alpha rises in the loop; Store needs the starting one, or an exact result would pass for an
  // upper bound.
  const int alpha_in = alpha;
  int best = -kInfinity;
  int best_move = 0;
  for (int k = 0; k < count; ++k) {
    const FastMove& move = moves[order[k]];
    int value;
    if (move.outcome == Outcome::kGameOver) {
      value = move.gain;
    } else if (move.outcome == Outcome::kMoverAgain) {
      // The window shifts by the gain, and is also negated and swapped when the turn passes: with
      // gain 3, the window 0 to 1 becomes -3 to -2 here and 2 to 3 below.
      value = move.gain + Search(move.after, move.stones, alpha - move.gain, beta - move.gain);
    } else {
      value = move.gain - Search(move.after, move.stones, move.gain - beta, move.gain - alpha);
    }
    if (value > best) {
      best = value;
      best_move = pit_of[order[k]];
      if (best > alpha) alpha = best;
      if (alpha >= beta) break;
    }
  }
  Store(pits, stones, alpha_in, beta, best, best_move);
  return best;
}

// Closes in on the value with windows one stone wide, each search moving one bound until the two
// meet. The mover needs a stone in its pits.
int ExactSolver::RestValue(const Pits& pits, int stones) {
  if (stones <= endgame_.max_stones()) return endgame_.Value(pits, stones);
  int lower = -stones;
  int upper = stones;
  int guess = 0;
  if (const Entry* entry = Probe(pits)) {
    lower = entry->lower;
    upper = entry->upper;
    guess = std::clamp(0, lower, upper);
  }
  while (lower < upper) {
    // beta must lie above lower, or the search could not narrow anything. From bounds -40 and 40
    // with guess 0, a result of 3 makes lower 3; the search from 3 to 4 then returns 3 and both
    // bounds agree.
    const int beta = guess == lower ? guess + 1 : guess;
    const int g = Search(pits, stones, beta - 1, beta);
    if (g < beta) {
      upper = g;
    } else {
      lower = g;
    }
    guess = g;
  }
  return lower;
}

// Tells only whether the rest is worth more than, less than or just `threshold`, in at most two
// narrow searches, which is cheaper than finding the value.
int ExactSolver::RestOutcome(const Pits& pits, int stones, int threshold) {
  if (Search(pits, stones, threshold, threshold + 1) > threshold) return 1;
  if (Search(pits, stones, threshold - 1, threshold) < threshold) return -1;
  return 0;
}

int ExactSolver::Value(const Position& position) {
  int stones;
  const Pits pits = PitsOf(position, &stones);
  return StoreDifference(position) + RestValue(pits, stones);
}

int ExactSolver::Outcome(const Position& position) {
  int stones;
  const Pits pits = PitsOf(position, &stones);
  // A mover 4 behind in the stores has threshold 4: a rest worth 5 wins, 4 draws and 3 loses.
  return RestOutcome(pits, stones, -StoreDifference(position));
}

// The result is seen from the side that makes the move, so the opponent's value is negated when
// the turn passes.
int ExactSolver::ValueAfterMove(const Position& position, int pit) {
  const MoveResult result = Sow(position, pit);
  if (result.game_over) return StoreDifference(result.after);
  if (result.mover_again) return Value(result.after);
  return -Value(Flipped(result.after));
}

int ExactSolver::OutcomeAfterMove(const Position& position, int pit) {
  const MoveResult result = Sow(position, pit);
  const int difference = StoreDifference(result.after);
  if (result.game_over) return (difference > 0) - (difference < 0);
  if (result.mover_again) return Outcome(result.after);
  return -Outcome(Flipped(result.after));
}

}  // namespace judge
