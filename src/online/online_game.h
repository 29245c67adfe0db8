// One game of a room, driven by the game's own rules with a presentation that shows nothing:
// the server decides with it, and a client checks its record with it. The deal's colours come
// from the seeded generator; a client's screen draws its stones' spots from the same generator,
// so the colours a client sees are its own business and only the counts are compared here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rules/game_state.h"
#include "rules/presentation.h"
#include "rules/random_source.h"
#include "rules/rules.h"

namespace tumbrix::online {

// Player #1 plays the lower row (side 1) and moves first; Player #2 the upper row (side 0).
enum class Seat : int { First = 1, Second = 2 };
inline constexpr std::array<Seat, 2> kSeats = {Seat::First, Seat::Second};
constexpr Side SideOfSeat(Seat seat) { return seat == Seat::First ? Side{1} : Side{0}; }
constexpr Seat OtherSeat(Seat seat) { return seat == Seat::First ? Seat::Second : Seat::First; }
constexpr int SeatNumber(Seat seat) { return static_cast<int>(seat); }

// A game longer than this is ended by the server: no record grows without bound.
inline constexpr std::size_t kMaxMovesPerGame = 1000;
// The seed is an integer below 2^53: a double holds it exactly, on every client.
inline constexpr std::uint64_t kSeedLimit = std::uint64_t{1} << 53;

enum class MoveVerdict { Legal, GameOver, NotYourTurn, NotYourPit, EmptyPit, TooLong };

class OnlineGame {
 public:
  // A game dealt from the seed with that many stones per pit, Player #1 to move.
  OnlineGame(std::uint64_t seed, std::int16_t stones_per_pit);
  OnlineGame(const OnlineGame& other);
  OnlineGame& operator=(const OnlineGame& other);

  // The game the moves make from the deal, or nothing when one of them is not legal in turn.
  static std::optional<OnlineGame> Replay(std::uint64_t seed, std::int16_t stones_per_pit,
                                          const std::vector<PositionIndex>& moves);

  MoveVerdict Judge(Seat seat, PositionIndex pit) const;
  // Plays a move that Judge found legal.
  void Play(PositionIndex pit);

  bool Over() const;
  Seat ToMove() const { return state_.turn == 1 ? Seat::First : Seat::Second; }
  std::uint64_t seed() const { return seed_; }
  std::int16_t stones_per_pit() const { return stones_per_pit_; }
  const std::vector<PositionIndex>& moves() const { return moves_; }
  // The stones in each position, by position index.
  std::array<int, kPositionCount> Counts() const;

 private:
  std::uint64_t seed_;
  std::int16_t stones_per_pit_;
  GameState state_;
  RandomGenerator random_;
  tumbrix::SilentPresentation presentation_;
  GameContext context_{state_, presentation_, random_};
  std::vector<PositionIndex> moves_;
};

}  // namespace tumbrix::online
