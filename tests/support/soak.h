// The soak: the whole program on the headless backend, played with random presses, keys and
// control changes, checked after every pass of the main loop. Short runs are a test; long runs
// are in bench/soak.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tumbrix::testing {

struct SoakReport {
  std::uint64_t passes = 0;
  std::uint64_t moves = 0;           // passes that sowed
  std::uint64_t games_started = 0;   // fresh deals
  std::uint64_t games_finished = 0;  // games played until every pit was empty
  double virtual_seconds = 0.0;      // on the program's own clock
  std::string fault;                 // the first check that failed; empty when all held
};

// Starts one program in the current folder, which must hold the picture file, and plays until
// `keep_going` says no or a check fails; then Esc must end it. After every pass: the stones are
// only ever moved (their number changes only with a new game, which deals the chosen count to
// every pit), every stone has one of the four colours, and the turn and settings hold values
// the game knows. The same seed plays the same soak.
SoakReport RunSoak(std::uint64_t seed, const std::function<bool(const SoakReport&)>& keep_going);

}  // namespace tumbrix::testing
