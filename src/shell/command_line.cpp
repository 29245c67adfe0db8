#include "shell/command_line.h"

#include <array>
#include <optional>
#include <utility>

#ifdef TUMBRIX_FRIEND_OPTIONS
#include "shell/online/friend_link.h"
#endif

namespace tumbrix {
namespace {

constexpr std::string_view kComputerOption = "--computer";
#ifdef TUMBRIX_FRIEND_OPTIONS
constexpr std::string_view kPlayFriendOption = "--play-friend";
constexpr std::string_view kJoinOption = "--join";
#endif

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
  if (value.empty()) {
    problem = MissingLevel();
    return std::nullopt;
  }
  const std::optional<ComputerLevel> level = ParseComputerLevel(value);
  if (!level)
    problem = "unknown level '" + std::string(value) + "'; the levels are " + LevelList("and");
  return level;
}

#ifdef TUMBRIX_FRIEND_OPTIONS
// The value of an option given as --option=VALUE or --option VALUE; false when `argument` is
// not that option.
bool OptionValue(std::string_view option, std::span<const std::string_view> arguments,
                 std::size_t& i, std::optional<std::string_view>& value) {
  const std::string_view argument = arguments[i];
  if (argument == option) {
    value = i + 1 < arguments.size() ? std::optional(arguments[++i]) : std::nullopt;
    return true;
  }
  if (argument.starts_with(option) && argument.size() > option.size() &&
      argument[option.size()] == '=') {
    value = argument.substr(option.size() + 1);
    return true;
  }
  return false;
}

// A friend's address checked as an option's value: the refusal's text, or "" when it is one.
std::string FriendAddressProblem(std::string_view option, std::optional<std::string_view> value,
                                 bool needs_room) {
  const std::string name = "the option '" + std::string(option) + "' ";
  if (!value)
    return name + (needs_room ? "needs a friend's invite link" : "needs the address of a page");
  std::string problem;
  const std::optional<PageAddress> address = ParsePageAddress(*value, problem);
  if (!address) return name + "takes no such address: " + problem;
  if (needs_room && address->room.empty())
    return name + "needs a friend's invite link, which ends in #room= and the room's code";
  return "";
}

#endif

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine command_line;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (options_ended || !argument.starts_with('-') || argument == "-") {
      return Refusal("unexpected argument '" + std::string(argument) + "'");
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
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
        value = arguments[++i];
      } else {
        value = argument.substr(kComputerOption.size() + 1);
      }
      std::string problem;
      const std::optional<ComputerLevel> level = LevelNamed(value, problem);
      if (!level) return Refusal(problem);
      command_line.computer_level = *level;
#ifdef TUMBRIX_FRIEND_OPTIONS
    } else if (std::optional<std::string_view> value;
               OptionValue(kPlayFriendOption, arguments, i, value)) {
      const std::string problem = FriendAddressProblem(kPlayFriendOption, value, false);
      if (!problem.empty()) return Refusal(problem);
      command_line.play_friend_page = std::string(*value);
    } else if (OptionValue(kJoinOption, arguments, i, value)) {
      const std::string problem = FriendAddressProblem(kJoinOption, value, true);
      if (!problem.empty()) return Refusal(problem);
      command_line.join_link = std::string(*value);
#endif
    } else if (argument.starts_with("--help=") || argument.starts_with("--version=")) {
      const std::string_view name = argument.substr(0, argument.find('='));
      return Refusal("the option '" + std::string(name) + "' takes no value");
    } else {
      return Refusal("unknown option '" + std::string(argument) + "'");
    }
  }
#ifdef TUMBRIX_FRIEND_OPTIONS
  if (!command_line.play_friend_page.empty() && !command_line.join_link.empty())
    return Refusal("the options '--play-friend' and '--join' do not go together");
#endif
  return command_line;
}

std::string UsageText() {
  std::string text =
      "Usage: tumbrix [--computer=LEVEL]\n"
#ifdef TUMBRIX_FRIEND_OPTIONS
      "       tumbrix --play-friend=URL | --join=LINK\n"
#endif
      "A two-player sowing game of the count-and-capture family.\n"
      "\n"
      "Options:\n"
      "  --computer=LEVEL  how the computer plays when it is in a game\n"
#ifdef TUMBRIX_FRIEND_OPTIONS
      "  --play-friend=URL play a friend on another device: makes a room on the game\n"
      "                    server of the page at URL and prints the invite link\n"
      "  --join=LINK       joins the friend's room of an invite link\n"
#endif
      "  --help            show this help and end\n"
      "  --version         show the version and end\n"
      "\n"
      "Levels:\n";
  for (std::size_t i = 0; i < kComputerLevelNames.size(); ++i) {
    std::string name(kComputerLevelNames[i]);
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
