#include "opponent/search.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace tumbrix::search {

namespace {

// Nodes this close to the depth limit neither look into the table nor fill it: they are most
// of the nodes, their subtrees are small, and a look into a large table costs a cache miss.
constexpr int kLeastTableDepth = 2;

// A table entry whose value holds at any depth: it rests on ends of the game alone.
constexpr std::uint8_t kExactDepth = 255;

enum Bound : std::uint8_t { kExactValue = 0, kLowerBound = 1, kUpperBound = 2 };

// The 64-bit finaliser of splitmix64: every input bit reaches every output bit. Plain integer
// arithmetic, so the same on every machine and build.
constexpr std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Counts 0-7 and 8-13 as two words (count k in byte k % 8), mixed.
std::uint64_t Hash(const Position& position) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&position);
  std::memcpy(&low, bytes, 8);
  std::memcpy(&high, bytes + 8, 8);
  return Mix(low ^ Mix(high + 0x9E3779B97F4A7C15ULL));
}

// Move ordering: the table's move, then extra moves (nearest the store first), then captures
// (the most stones first), then the rest by how often each has been the best so far.
std::uint32_t OrderScore(const Position& position, int pit, int table_move, std::uint64_t history) {
  if (pit == table_move) return 1u << 31;
  const auto& counts = position.counts;
  const int stones = counts[pit];
  const int last = (pit + stones) % kLapLength;
  if (last == kMoverStore) return (1u << 30) + pit;
  if (stones < kLapLength && last < kPitsPerSide && counts[last] == 0) {
    // Past the store and round, the facing pit gets a stone on the way.
    const int captured = counts[FacingPit(last)] + (pit + stones >= kLapLength ? 1 : 0);
    if (captured != 0) return (1u << 29) + captured;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(history, (1u << 29) - 1));
}

// Values inside the search count quarter stones: a stone in a store counts whole, a stone still
// in a pit `pit_stone_weight` quarters for the side whose row holds it (once a row is empty, every
// row's stones go to its own side, and stones in a row tend to stay there). Judged against perfect
// play, this keeps the outcome far more often than the stores alone at 31-44 stones left.
constexpr int kValueScale = 4;

// The value of a position at the depth limit, for its mover.
int Evaluate(const Position& position, int pit_stone_weight) {
  const auto& counts = position.counts;
  int mover_pits = 0;
  int opponent_pits = 0;
  for (int pit = 0; pit < kPitsPerSide; ++pit) {
    mover_pits += counts[pit];
    opponent_pits += counts[kMoverStore + 1 + pit];
  }
  return kValueScale * StoreDifference(position) + pit_stone_weight * (mover_pits - opponent_pits);
}

}  // namespace

TranspositionTable::TranspositionTable(int bits) {
  assert(bits >= 0);
  if (bits > 0) entries_.resize(std::size_t{1} << bits);
}

const TranspositionTable::Entry* TranspositionTable::Find(std::uint64_t hash) const {
  if (entries_.empty()) return nullptr;
  const std::size_t bucket = BucketOf(hash);
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t slot = bucket; slot < bucket + 2; ++slot) {
    if (entries_[slot].depth != 0 && entries_[slot].check == check) return &entries_[slot];
  }
  return nullptr;
}

void TranspositionTable::Keep(std::uint64_t hash, Entry entry) {
  if (entries_.empty()) return;
  assert(entry.depth >= 1);
  entry.check = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t bucket = BucketOf(hash);
  Entry& deep = entries_[bucket];
  if (deep.check == entry.check || entry.depth >= deep.depth) {
    deep = entry;
  } else {
    entries_[bucket + 1] = entry;
  }
}

Search::Search(const Position& root, const SearchLimits& limits)
    : limits_(limits), root_(root), total_stones_(TotalStones(root)), table_(limits.table_bits) {
  assert(limits.max_depth >= 1 && limits.max_depth < kExactDepth);
  stack_.resize(static_cast<std::size_t>(limits.max_depth) + 1);
  StartIteration();
}

void Search::StartIteration() {
  ++iteration_depth_;
  top_ = 0;
  Frame& root = stack_[0];
  root.position = root_;
  root.depth = static_cast<std::uint8_t>(iteration_depth_);
  root.alpha = -kInfinity;
  root.beta = kInfinity;
  top_needs_entry_ = true;
}

void Search::Store(const Frame& frame) {
  if (table_.empty() || frame.depth < kLeastTableDepth) return;
  TranspositionTable::Entry entry;
  entry.value = frame.best_value;
  entry.depth = frame.depth_limited ? frame.depth : kExactDepth;
  const std::uint8_t bound = frame.best_value <= frame.alpha_at_entry ? kUpperBound
                             : frame.best_value >= frame.beta         ? kLowerBound
                                                                      : kExactValue;
  entry.bound_and_move = static_cast<std::uint8_t>(bound | (frame.best_move + 1) << 2);
  table_.Keep(frame.hash, entry);
}

std::uint64_t& Search::HistoryOf(const Position& position, int pit) {
  const int stones = std::min<int>(position.counts[pit], kHistoryStoneCounts - 1);
  return history_[static_cast<std::size_t>(pit)][static_cast<std::size_t>(stones)];
}

bool Search::Enter(Frame& frame, int ply) {
  const auto& counts = frame.position.counts;
  if (ply > 0) {
    // Whatever follows, the mover ends with at least its store and at most every stone not in
    // the opponent's store.
    const int total = total_stones_;
    const int highest = kValueScale * (total - 2 * counts[kOpponentStore]);
    const int lowest = kValueScale * (2 * counts[kMoverStore] - total);
    if (highest <= frame.alpha) {
      Settle(highest, false);
      return true;
    }
    if (lowest >= frame.beta) {
      Settle(lowest, false);
      return true;
    }
  }

  int table_move = ply == 0 ? best_pit_ : -1;
  if (!table_.empty() && frame.depth >= kLeastTableDepth) {
    if (ply == 0) frame.hash = Hash(frame.position);
    if (const TranspositionTable::Entry* entry = table_.Find(frame.hash)) {
      if (ply > 0) table_move = (entry->bound_and_move >> 2) - 1;
      const int value = entry->value;
      const int bound = entry->bound_and_move & 3;
      if (ply > 0 && entry->depth >= frame.depth &&
          (bound == kExactValue || (bound == kLowerBound && value >= frame.beta) ||
           (bound == kUpperBound && value <= frame.alpha))) {
        Settle(value, entry->depth != kExactDepth);
        return true;
      }
    }
  }

  std::array<std::uint32_t, kPitsPerSide> scores{};
  frame.move_count = 0;
  for (int pit = kPitsPerSide - 1; pit >= 0; --pit) {
    if (counts[pit] == 0) continue;
    const std::uint32_t score =
        OrderScore(frame.position, pit, table_move, HistoryOf(frame.position, pit));
    // Insertion by score; among equals the earlier-inserted (nearer the store) goes first.
    int at = frame.move_count;
    while (at > 0 && scores[at - 1] < score) {
      scores[at] = scores[at - 1];
      frame.moves[at] = frame.moves[at - 1];
      --at;
    }
    scores[at] = score;
    frame.moves[at] = static_cast<std::uint8_t>(pit);
    ++frame.move_count;
  }
  assert(frame.move_count != 0 && "a position entered always has a move");
  frame.next_move = 0;
  frame.best_value = -kInfinity;
  frame.best_move = -1;
  frame.alpha_at_entry = frame.alpha;
  frame.depth_limited = false;
  frame.search_child_again = false;
  return false;
}

void Search::Settle(int value, bool depth_limited) {
  if (top_ == 0) {
    // The root is settled: the iteration is complete.
    const Frame& root = stack_[0];
    best_pit_ = root.best_move;
    value_ = root.best_value / kValueScale;
    exact_ = !root.depth_limited;
    completed_depth_ = iteration_depth_;
    if (exact_ || iteration_depth_ >= limits_.max_depth) {
      done_ = true;
    } else {
      StartIteration();
    }
    return;
  }
  --top_;
  Frame& parent = stack_[top_];
  const int seen = parent.child_from_other_side ? -value : value;
  parent.depth_limited = parent.depth_limited || depth_limited;
  if (parent.child_scouted && seen > parent.alpha && seen < parent.beta) {
    parent.search_child_again = true;
    return;
  }
  parent.search_child_again = false;
  const int pit = parent.moves[parent.next_move];
  ++parent.next_move;
  if (seen > parent.best_value) {
    parent.best_value = static_cast<std::int16_t>(seen);
    parent.best_move = static_cast<std::int8_t>(pit);
    if (seen > parent.alpha) {
      parent.alpha = static_cast<std::int16_t>(seen);
      HistoryOf(parent.position, pit) += std::uint64_t{parent.depth} * parent.depth;
    }
  }
}

void Search::Finish() {
  // The budget ran out inside an iteration. Its root's first move is the previous iteration's
  // best; a move that has beaten it at the greater depth is the better choice.
  const Frame& root = stack_[0];
  if (root.next_move > 0 && root.best_move >= 0) best_pit_ = root.best_move;
  if (best_pit_ < 0) {
    for (int pit = kPitsPerSide - 1; pit >= 0 && best_pit_ < 0; --pit) {
      if (root_.counts[pit] != 0) best_pit_ = pit;
    }
  }
  done_ = true;
}

bool Search::RunSlice(std::uint64_t slice_nodes) {
  const std::uint64_t slice_end = nodes_ + slice_nodes;
  while (!done_) {
    if (top_needs_entry_) {
      if (nodes_ >= limits_.node_budget) {
        Finish();
        break;
      }
      if (nodes_ >= slice_end) return false;
      ++nodes_;
      top_needs_entry_ = false;
      Enter(stack_[top_], top_);
      continue;
    }
    Frame& frame = stack_[top_];
    if (frame.next_move == frame.move_count || frame.alpha >= frame.beta) {
      Store(frame);
      Settle(frame.best_value, frame.depth_limited);
      continue;
    }
    Frame& child = stack_[top_ + 1];
    child.position = frame.position;
    const MoveOutcome outcome = Play(child.position, frame.moves[frame.next_move]);
    if (outcome == MoveOutcome::kGameOver) {
      // An end of the game is a position visited too, settled at once.
      if (nodes_ >= limits_.node_budget) {
        Finish();
        break;
      }
      if (nodes_ >= slice_end) return false;
      ++nodes_;
      frame.child_from_other_side = false;
      frame.child_scouted = false;
      ++top_;
      Settle(kValueScale * StoreDifference(child.position), false);
      continue;
    }
    frame.child_from_other_side = outcome == MoveOutcome::kTurnPasses;
    if (frame.depth == 1) {
      // A position at the depth limit is valued where it stands, without a frame of its own.
      if (nodes_ >= limits_.node_budget) {
        Finish();
        break;
      }
      if (nodes_ >= slice_end) return false;
      ++nodes_;
      frame.child_scouted = false;
      ++top_;
      Settle(Evaluate(child.position, limits_.pit_stone_weight), true);
      continue;
    }
    child.depth = static_cast<std::uint8_t>(frame.depth - 1);
    if (!table_.empty() && child.depth >= kLeastTableDepth) {
      // The table is larger than the cache: ask for the entry now, look at it on entry.
      child.hash = Hash(child.position);
      table_.Prefetch(child.hash);
    }
    // The first move sets the best so far; the others are scouted against it.
    frame.child_scouted =
        frame.next_move != 0 && !frame.search_child_again && frame.beta - frame.alpha > 1;
    const int alpha = frame.alpha;
    const int beta = frame.child_scouted ? alpha + 1 : frame.beta;
    if (frame.child_from_other_side) {
      child.alpha = static_cast<std::int16_t>(-beta);
      child.beta = static_cast<std::int16_t>(-alpha);
    } else {
      child.alpha = static_cast<std::int16_t>(alpha);
      child.beta = static_cast<std::int16_t>(beta);
    }
    ++top_;
    top_needs_entry_ = true;
  }
  return true;
}

void Search::RunToEnd() {
  while (!RunSlice(std::uint64_t{1} << 40)) {
  }
}

}  // namespace tumbrix::search
