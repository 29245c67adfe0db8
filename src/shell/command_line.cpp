#include "shell/command_line.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#ifdef TUMBRIX_FRIEND_OPTIONS
#include "shell/online/friend_link.h"
#endif

namespace tumbrix {
namespace {

constexpr std::string_view kComputerOption = "--computer";
// Characters of a typed word shown back before it is cut short: a line's worth.
constexpr std::size_t kEchoedCharacters = 40;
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
    if (i + 1 == kComputerLevelNames.size()) {
      list += ' ';
      list += conjunction;
      list += ' ';
    } else if (i > 0) {
      list += ", ";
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
  if (!level) problem = "unknown level " + Echoed(value) + "; the levels are " + LevelList("and");
  return level;
}

// The character of well-formed UTF-8 at the start of `text`, with its length in bytes; nothing
// for a byte that starts none (a stray continuation, an overlong form, a surrogate).
std::optional<std::pair<char32_t, std::size_t>> CharacterAt(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return std::pair{char32_t{lead}, std::size_t{1}};
  std::size_t length = 0;
  char32_t character = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, character = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, character = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, character = lead & 0x07u, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) return std::nullopt;
    character = character << 6 | (next & 0x3Fu);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
    return std::nullopt;
  return std::pair{character, length};
}

// Characters that act on a terminal or on the order text is shown in, rather than show: the
// controls, and the invisible format characters (joiners, marks and overrides of direction,
// line and paragraph separators, the byte-order mark).
bool ActsRatherThanShows(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character <= 0x9F) || character == 0x061C ||
         (character >= 0x200B && character <= 0x200F) ||
         (character >= 0x2028 && character <= 0x202E) ||
         (character >= 0x2060 && character <= 0x206F) || character == 0xFEFF ||
         (character >= 0xFFF9 && character <= 0xFFFB);
}

std::string Hex(std::uint32_t value, int digits) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    hex[static_cast<std::size_t>(i)] = kDigits[value & 0xFu];
  return hex;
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

std::string Echoed(std::string_view typed) {
  std::string shown = "'";
  std::size_t characters = 0;
  std::size_t at = 0;
  while (at < typed.size() && characters < kEchoedCharacters) {
    const std::optional<std::pair<char32_t, std::size_t>> next = CharacterAt(typed.substr(at));
    if (!next) {
      shown += "\\x" + Hex(static_cast<unsigned char>(typed[at]), 2);
      ++at;
    } else {
      const auto [character, length] = *next;
      if (character == '\\') {
        shown += "\\\\";
      } else if (character < 0x80 && ActsRatherThanShows(character)) {
        shown += "\\x" + Hex(character, 2);
      } else if (ActsRatherThanShows(character)) {
        shown += "\\u" + Hex(character, 4);
      } else {
        shown += typed.substr(at, length);
      }
      at += length;
    }
    ++characters;
  }
  shown += '\'';
  if (at < typed.size())
    shown += "... (cut short: " + std::to_string(typed.size()) + " bytes in all)";
  return shown;
}

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine command_line;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (options_ended || !argument.starts_with('-') || argument == "-") {
      return Refusal("unexpected argument " + Echoed(argument));
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      command_line.request = CommandLine::Request::kShowUsage;
      command_line.computer_level.reset();
      return command_line;
    } else if (argument == "--version") {
      command_line.request = CommandLine::Request::kShowVersion;
      command_line.computer_level.reset();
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
      return Refusal("unknown option " + Echoed(argument));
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
      "  --computer=LEVEL  play the computer at LEVEL: the game starts with the\n"
      "                    computer-opponent box ticked\n"
#ifdef TUMBRIX_FRIEND_OPTIONS
      "  --play-friend=URL play a friend on another device: makes a room on the game\n"
      "                    server of the page at URL and gives its invite link on\n"
      "                    standard output, in the window title and, on Windows, in\n"
      "                    a box to copy it from\n"
      "  --join=LINK       joins the friend's room of an invite link\n"
#endif
      "  -h, --help        show this help and end\n"
      "  --version         show the version and end\n"
      "  --                end the options; nothing may follow it\n"
      "\n"
      "Levels:\n";
  for (std::size_t i = 0; i < kComputerLevelNames.size(); ++i) {
    std::string name(kComputerLevelNames[i]);
    name.resize(9, ' ');
    text += "  " + name + std::string(kComputerLevelSummaries[i]) + "\n";
  }
  text +=
      "\n"
      "The computer-opponent box, the fourth option box, has the computer play the\n"
      "upper row. Without --computer it starts unticked, and the computer plays\n"
      "classic once it is ticked. Like the other options, the box takes effect at\n"
      "the next New: ticked during a game, it leaves that game to two players.\n"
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
