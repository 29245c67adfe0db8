// The computer's levels as a filter, for judging them from outside: one position a line on
// standard input, the pit the level plays on standard output, flushed line by line so that a
// judge can drive it as a co-process. Standard input and output only: it is also built for the
// browser's engine.
//
//   tumbrix_choose LEVEL [--seed N]
//
// A line holds 14 counts: the six pits of the side to move in its sowing order (the pit
// farthest from its store first), its store, the opponent's six pits in the opponent's sowing
// order, the opponent's store. The answer is the pit in the same order, 0-5.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "opponent/computer_level.h"
#include "opponent/move_choice.h"
#include "rules/random_source.h"
#include "rules/rules.h"

namespace {

using tumbrix::ComputerLevel;
using tumbrix::SilentPresentation;

constexpr int kCountsPerLine = 14;
// Every count must fit the search's byte.
constexpr int kMostStones = 255;
constexpr double kDefaultSeed = 20240611.0;

int Usage(const char* message) {
  std::cerr << "choose: " << message << "\n"
            << "usage: choose classic|good|strong [--seed N] < positions\n";
  return 2;
}

// The counts of one line, or an empty vector with `error` set.
std::vector<int> ParseLine(std::string_view line, std::string& error) {
  std::vector<int> counts;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    if (at == line.size()) break;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    const std::string_view word = line.substr(at, end - at);
    int value = 0;
    const auto [rest, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (failure != std::errc() || rest != word.data() + word.size() || value < 0) {
      error = std::string(word);
      error.insert(error.begin(), '"');
      error += "\" is not a count of stones";
      return {};
    }
    counts.push_back(value);
    at = end;
  }
  if (counts.size() != kCountsPerLine) {
    error = std::to_string(counts.size());
    error += " counts where there must be 14";
    return {};
  }
  int total = 0;
  int mover_pits = 0;
  for (int k = 0; k < kCountsPerLine; ++k) {
    total += counts[k];
    if (k < 6) mover_pits += counts[k];
  }
  if (total > kMostStones) {
    error = std::to_string(total);
    error += " stones, more than ";
    error += std::to_string(kMostStones);
    return {};
  }
  if (mover_pits == 0) {
    error = "the side to move has no stone in its pits, so no move";
    return {};
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.empty()) return Usage("no level given");
  const auto level = tumbrix::ParseComputerLevel(arguments[0]);
  if (!level) return Usage("unknown level");
  double seed = kDefaultSeed;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--seed" && i + 1 < arguments.size()) {
      const std::string_view text = arguments[++i];
      long long value = 0;
      const auto [rest, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (failure != std::errc() || rest != text.data() + text.size())
        return Usage("--seed takes a whole number");
      seed = static_cast<double>(value);
    } else {
      return Usage("unknown option or missing value");
    }
  }

  tumbrix::GameState state;
  SilentPresentation presentation;
  tumbrix::RandomGenerator random(seed);
  tumbrix::GameContext game{state, presentation, random};

  std::string line;
  long line_number = 0;
  while (std::getline(std::cin, line)) {
    ++line_number;
    std::string error;
    const std::vector<int> counts = ParseLine(line, error);
    if (counts.empty()) {
      std::cerr << "choose: line " << line_number << ": " << error << "\n";
      return 2;
    }
    // The side to move is side 0, which sows from pit 6 down to pit 1 into store 0; the
    // opponent, side 1, from pit 8 up to pit 13 into store 7.
    tumbrix::Board& board = state.board;
    for (int k = 0; k < 6; ++k) {
      board[6 - k].assign(static_cast<std::size_t>(counts[k]), '\0');
      board[8 + k].assign(static_cast<std::size_t>(counts[7 + k]), '\0');
    }
    board[0].assign(static_cast<std::size_t>(counts[6]), '\0');
    board[7].assign(static_cast<std::size_t>(counts[13]), '\0');
    state.turn = -1;
    state.computer_in_game = 1;

    const tumbrix::PositionIndex pit = tumbrix::ChooseComputerMove(game, *level);
    std::cout << 6 - pit << std::endl;  // flushed: a judge waits for each answer
  }
  return 0;
}
