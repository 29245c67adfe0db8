// The computer's look-ahead: alpha-beta (negamax on the store difference) with iterative
// deepening, a transposition table and move ordering, exact to the end of the game wherever
// the tree ends within its depth. It keeps its own stack, so it can stop after any number of
// nodes and go on later exactly where it was: the game runs it in slices between which the
// machine handles its events. Bounded by a count of nodes, never by the clock, and cleared for
// every choice, so a position gives the same move on every machine and build.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "opponent/search_board.h"

namespace tumbrix::search {

struct SearchLimits {
  // The deepest iteration, in moves (an extra move counts as one).
  int max_depth = 1;
  // The search stops once it has visited this many positions.
  std::uint64_t node_budget = 0;
  // The table holds 2^table_bits entries of 8 bytes; 0: no table.
  int table_bits = 0;
  // At the depth limit, a stone in a pit counts this many quarter stones for the side whose row
  // holds it (a stone in a store counts four); 0: the stores alone.
  int pit_stone_weight = 0;
};

// Beyond every value the search gives (in quarter stones: 255 stones are 1020), within `int16`.
inline constexpr int kInfinity = 8000;

// What the search keeps of the positions it has settled, by their 64-bit hash, in buckets of two
// entries: the first keeps the deeper result, the second the latest.
class TranspositionTable {
 public:
  struct Entry {
    std::uint32_t check = 0;  // the hash's upper half
    std::int16_t value = 0;
    std::uint8_t depth = 0;  // 0: empty
    std::uint8_t bound_and_move = 0;
  };

  // 2^bits entries (bits 0: no table, which finds nothing and keeps nothing).
  explicit TranspositionTable(int bits);

  bool empty() const { return entries_.empty(); }
  // The entry kept for `hash`, or null.
  const Entry* Find(std::uint64_t hash) const;
  // Keeps `entry` (its depth at least 1) for `hash`, in place of what `hash` had.
  void Keep(std::uint64_t hash, Entry entry);
  // Asks for the memory of the bucket of `hash`, to be read soon.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&entries_[BucketOf(hash)]); }

 private:
  std::size_t BucketOf(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash) & (entries_.size() - 2);
  }
  std::vector<Entry> entries_;
};

class Search {
 public:
  // `root` must have a non-empty pit on the mover's side.
  Search(const Position& root, const SearchLimits& limits);

  // Visits at most `slice_nodes` more positions; true once the search is done. The result never
  // depends on how the work is cut into slices.
  bool RunSlice(std::uint64_t slice_nodes);
  // Runs to the end in one go.
  void RunToEnd();

  bool done() const { return done_; }
  // Once done: the pit to play (0-5), its value in stones for the mover as far as the search
  // saw, and whether that value is the game's exact value under best play.
  int best_pit() const { return best_pit_; }
  int value() const { return value_; }
  bool exact() const { return exact_; }
  int completed_depth() const { return completed_depth_; }
  std::uint64_t nodes() const { return nodes_; }

 private:
  // The state of one position on the path from the root.
  struct Frame {
    Position position;
    std::uint64_t hash = 0;
    std::int16_t alpha = 0;
    std::int16_t beta = 0;
    std::int16_t alpha_at_entry = 0;
    std::int16_t best_value = 0;
    std::int8_t best_move = -1;
    std::uint8_t depth = 0;
    std::uint8_t move_count = 0;
    std::uint8_t next_move = 0;
    std::array<std::uint8_t, kPitsPerSide> moves{};
    // The child being searched is seen from the other side: its value changes sign.
    bool child_from_other_side = false;
    // The child is searched with a null window, only to show that it is no better than the
    // best so far; one that proves better is searched again with the whole window.
    bool child_scouted = false;
    bool search_child_again = false;
    // The value rests somewhere on the depth limit rather than on ends of the game alone.
    bool depth_limited = false;
  };

  void StartIteration();
  // Looks at the new top frame: settles it at once (returns true) or lays out its moves.
  bool Enter(Frame& frame, int ply);
  // The top frame is settled with `value`: hands it to its parent, or ends the iteration.
  void Settle(int value, bool depth_limited);
  void Store(const Frame& frame);
  void Finish();

  SearchLimits limits_;
  Position root_;
  // Stones only move between pits and stores: the total is the root's throughout.
  int total_stones_ = 0;
  TranspositionTable table_;
  std::vector<Frame> stack_;
  // How often each pit of the mover's row, by the stones it holds (the last count standing for
  // that many or more), has been the best move so far, weighted by the depth: it orders the
  // moves that neither take stones nor move again. A pit's move changes with its stones.
  static constexpr int kHistoryStoneCounts = 16;
  std::array<std::array<std::uint64_t, kHistoryStoneCounts>, kPitsPerSide> history_{};
  std::uint64_t& HistoryOf(const Position& position, int pit);
  int top_ = -1;
  bool top_needs_entry_ = false;
  int iteration_depth_ = 0;
  std::uint64_t nodes_ = 0;
  bool done_ = false;
  int best_pit_ = -1;
  int value_ = 0;
  bool exact_ = false;
  int completed_depth_ = 0;
};

}  // namespace tumbrix::search
