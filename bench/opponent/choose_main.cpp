// The computer's levels as a filter, for judging them from outside: one position a line on
// standard input, the pit the level plays on standard output, flushed line by line so that a
// judge can drive it as a co-process. Standard input and output only: it is also built for the
// browser's engine.
//
//   tumbrix_choose LEVEL [--seed N]
//
// A line holds 14 counts: the six pits of the side to move in its sowing order (the pit
// farthest from its store first), its store, the opponent's six pits in the opponent's sowing
// order, the opponent's store. The answer is the pit in the same order, 0-5. A bad line ends the
// command with status 2 and a message naming it, its words shown escaped and cut short; an
// answer that cannot be written, with status 1.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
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
// Far more than 14 counts of three digits need: a longer line is refused unread.
constexpr std::size_t kLongestLine = 256;
// The most of a refused word that a message shows.
constexpr std::size_t kLongestShownWord = 32;

int Usage(const char* message) {
  std::cerr << "choose: " << message << "\n"
            << "usage: choose classic|good|strong [--seed N] < positions\n";
  return 2;
}

// A word of the input as a message shows it: quoted, every byte that is not printable ASCII
// (and the quote and backslash) as \xHH, so that nothing reaches the terminal as a control; a
// long word cut short, with the mark saying how long it was.
std::string Shown(std::string_view word) {
  std::string shown = "\"";
  for (const char c : word.substr(0, kLongestShownWord)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  shown += '"';
  if (word.size() > kLongestShownWord) {
    shown += "... (cut short, ";
    shown += std::to_string(word.size());
    shown += " bytes in all)";
  }
  return shown;
}

// The counts of one line, or an empty vector with `error` set. Each count is bounded before it
// is added, so that the total cannot overflow.
std::vector<int> ParseLine(std::string_view line, std::string& error) {
  std::vector<int> counts;
  int total = 0;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    if (at == line.size()) break;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    const std::string_view word = line.substr(at, end - at);
    int value = 0;
    const auto [rest, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
    const bool all_digits = rest == word.data() + word.size() && word.front() != '-';
    if (all_digits && (failure == std::errc::result_out_of_range || value > kMostStones)) {
      error =
          Shown(word) + " is more stones than a board holds (" + std::to_string(kMostStones) + ")";
      return {};
    }
    if (failure != std::errc() || !all_digits) {
      error = Shown(word) + " is not a count of stones";
      return {};
    }
    counts.push_back(value);
    total += value;
    at = end;
  }
  if (counts.size() != kCountsPerLine) {
    error = std::to_string(counts.size());
    error += " counts where there must be 14";
    return {};
  }
  int mover_pits = 0;
  for (int k = 0; k < 6; ++k) mover_pits += counts[k];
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

enum class LineRead { kLine, kEnd, kTooLong, kFailed };

// The next line of standard input, without its end, read no further than kLongestLine bytes.
LineRead ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::getchar();
    if (c == EOF) {
      if (std::ferror(stdin)) return LineRead::kFailed;
      return line.empty() ? LineRead::kEnd : LineRead::kLine;
    }
    if (c == '\n') return LineRead::kLine;
    if (line.size() == kLongestLine) return LineRead::kTooLong;
    line.push_back(static_cast<char>(c));
  }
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
  for (;;) {
    const LineRead read = ReadLine(line);
    if (read == LineRead::kEnd) break;
    ++line_number;
    if (read == LineRead::kFailed) {
      std::cerr << "choose: cannot read the positions: " << std::strerror(errno) << "\n";
      return 1;
    }
    if (read == LineRead::kTooLong) {
      std::cerr << "choose: line " << line_number << ": longer than " << kLongestLine << " bytes\n";
      return 2;
    }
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
    // Flushed: a judge waits for each answer. An answer that cannot be written is a failure.
    if (std::printf("%d\n", 6 - pit) < 0 || std::fflush(stdout) != 0) {
      std::cerr << "choose: cannot write the answer: " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  return 0;
}
