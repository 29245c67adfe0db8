// Perfect play to the end of the game, for judging the levels: alpha-beta on the stones still to
// be won, with a transposition table and a table of every endgame with few stones left in the
// pits. Values are final store differences from the mover's view; an extra move keeps the mover.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "judge_board.h"

namespace judge {

// Only the twelve pits matter for what is still to be won: the mover's six, then the
// opponent's six, each in its own sowing order.
struct Pits {
  std::uint8_t stones[12];
};

// One signed byte a position: what the mover still wins over the opponent from there on, for
// every arrangement of up to `max_stones` stones in the twelve pits.
class EndgameTable {
 public:
  // Reads the table from `cache_file` when it is there and whole, else computes it with
  // `threads` threads and writes it there (an empty name writes nothing).
  EndgameTable(int max_stones, int threads, const std::string& cache_file);

  int max_stones() const { return max_stones_; }
  std::size_t size() const { return values_.size(); }
  bool was_computed() const { return was_computed_; }
  double build_seconds() const { return build_seconds_; }
  int Value(const Pits& pits, int stones) const { return values_[Index(pits, stones)]; }

 private:
  std::size_t Index(const Pits& pits, int stones) const;
  void Compute(int threads);
  int ComputeOne(const Pits& pits, int stones);

  int max_stones_;
  // below_[k][s][p]: ways to put s stones in k pits with fewer than p in the first.
  std::vector<std::uint64_t> below_;
  std::vector<std::uint64_t> layer_start_;
  std::vector<std::int8_t> values_;
  bool was_computed_ = false;
  double build_seconds_ = 0;
};

class ExactSolver {
 public:
  // A table of 2^table_bits entries of 16 bytes.
  ExactSolver(const EndgameTable& endgame, int table_bits);

  // The final store difference under perfect play.
  int Value(const Position& position);
  // -1, 0 or +1: the sign of Value, by null-window searches only.
  int Outcome(const Position& position);
  // The value after the mover plays `pit`, still from the mover's view.
  int ValueAfterMove(const Position& position, int pit);
  int OutcomeAfterMove(const Position& position, int pit);

  std::uint64_t nodes() const { return nodes_; }

 private:
  struct Entry {
    std::uint8_t key[12];
    std::int8_t lower;
    std::int8_t upper;
    std::uint8_t best_move;
    std::uint8_t stones;  // how much work the entry saves: its replacement prefers few stones
  };
  int Search(const Pits& pits, int stones, int alpha, int beta);
  int RestValue(const Pits& pits, int stones);                   // exact, by MTD(f)
  int RestOutcome(const Pits& pits, int stones, int threshold);  // sign of (rest - threshold)
  Entry* Probe(const Pits& pits);
  void Store(const Pits& pits, int stones, int alpha, int beta, int value, int best_move);

  const EndgameTable& endgame_;
  std::vector<Entry> entries_;
  std::uint64_t mask_;
  std::uint64_t nodes_ = 0;
};

// The rest of a position: its pits and their stone count.
Pits PitsOf(const Position& position, int* stones);

}  // namespace judge
