/*
 * Turns the program's arguments into one CommandLine value and builds the texts for usage, version
 * and refusal. The parser takes the words from left to right and stops at the first that settles
 * the outcome: a request for one of those texts, or a refusal that carries its problem in words.
 * Nothing is printed here; the texts go back to the caller as strings.
 */
#include "shell/command_line.h"

#include <array>
#include <optional>
#include <utility>

namespace tumbrix {
namespace {

constexpr std::string_view kComputerOption = "--computer";

// One line for each level in the usage, in the order of `kComputerLevelNames`.
constexpr std::array<std::string_view, kComputerLevelNames.size()> kComputerLevelSummaries = {
    "the game's own: one move ahead (the default)",
    "looks a few moves ahead",
    "searches to the end of the game wherever it can",
};

// "classic, good and strong", or with "or".
std::string LevelList(std::string_view conjunction) {
  std::string list;
  for (std::size_t i = 0; i < kComputerLevelNames.size(); ++i) {
    if (i > 0) {
      list += i + 1 == kComputerLevelNames.size() ? " " + std::string(conjunction) + " " : ", ";
    }
    list += kComputerLevelNames[i];
  }
  return list;
}

std::string MissingLevel() { return "the option '--computer' needs a level: " + LevelList("or"); }

CommandLine Refusal(std::string problem) {
  CommandLine refused;
  refused.request = CommandLine::Request::kRefuse;
  refused.problem = std::move(problem);
  return refused;
}

// The level a value names, or the refusal that says what is wrong with it.
std::optional<ComputerLevel> LevelNamed(std::string_view value, std::string& problem) {
  // Both `--computer=` and an empty next word end here, with the same message as no value at all.
  if (value.empty()) {
    problem = MissingLevel();
    return std::nullopt;
  }
  const std::optional<ComputerLevel> level = ParseComputerLevel(value);
  if (!level)
    problem = "unknown level '" + std::string(value) + "'; the levels are " + LevelList("and");
  return level;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine command_line;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // After `--` every further word is refused here, even `--help`; an empty word is too, as it
    // does not start with a dash.
    if (options_ended || !argument.starts_with('-') || argument == "-") {
      return Refusal("unexpected argument '" + std::string(argument) + "'");
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
      // Returns at once: later words go unchecked, while a fault earlier in the line has already
      // been refused.
      command_line.request = CommandLine::Request::kShowUsage;
      return command_line;
    } else if (argument == "--version") {
      command_line.request = CommandLine::Request::kShowVersion;
      return command_line;
    } else if (argument == kComputerOption || argument.starts_with("--computer=")) {
      std::string_view value;
      if (argument == kComputerOption) {
        // The level as the next word, whatever it looks like, as GNU tools take a value.
        if (i + 1 == arguments.size()) {
          return Refusal(MissingLevel());
        }
        // Steps past the value so that the loop does not read it again as an option: `--computer
        // --help` looks up a level called `--help` and shows no usage.
        value = arguments[++i];
      } else {
        value = argument.substr(kComputerOption.size() + 1);
      }
      std::string problem;
      const std::optional<ComputerLevel> level = LevelNamed(value, problem);
      if (!level) return Refusal(problem);
      // A repeated option overwrites the earlier level, so the last one counts, though each must
      // be valid.
      command_line.computer_level = *level;
    } else if (argument.starts_with("--help=") || argument.starts_with("--version=")) {
      // The branch has already matched a `=`, so the search finds one: `--help=x` is reported as
      // `--help`.
      const std::string_view name = argument.substr(0, argument.find('='));
      return Refusal("the option '" + std::string(name) + "' takes no value");
    } else {
      return Refusal("unknown option '" + std::string(argument) + "'");
    }
  }
  return command_line;
}

std::string UsageText() {
  std::string text =
      "Usage: tumbrix [--computer=LEVEL]\n"
      "A two-player sowing game of the count-and-capture family.\n"
      "\n"
      "Options:\n"
      "  --computer=LEVEL  how the computer plays when it is in a game\n"
      "  --help            show this help and end\n"
      "  --version         show the version and end\n"
      "\n"
      "Levels:\n";
  for (std::size_t i = 0; i < kComputerLevelNames.size(); ++i) {
    std::string name(kComputerLevelNames[i]);
    // Pads to nine characters so that the summaries line up: a four-letter name gets five blanks.
    // A name longer than nine would be cut.
    name.resize(9, ' ');
    text += "  " + name + std::string(kComputerLevelSummaries[i]) + "\n";
  }
  text +=
      "\n"
      "The game reads its picture, TUMBRIX!.DAT, from the current folder.\n";
  return text;
}

std::string VersionText(std::string_view version) {
  return "tumbrix " + std::string(version) + "\n";
}

std::string RefusalText(std::string_view problem) {
  return "tumbrix: " + std::string(problem) + "\nTry 'tumbrix --help'.\n";
}

}  // namespace tumbrix
