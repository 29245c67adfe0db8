// The program's command line: which level the computer plays at, or a request for the usage or
// the version. Read in the style of GNU tools, before anything of the machine is touched, so
// that a bad option ends the program without opening a window.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "opponent/computer_level.h"

namespace tumbrix {

struct CommandLine {
  enum class Request {
    kPlay,         // start the game
    kShowUsage,    // --help or -h: the usage on standard output, status 0
    kShowVersion,  // --version: the version on standard output, status 0
    kRefuse,       // a bad command line: `problem` on standard error, status 2
  };
  Request request = Request::kPlay;
  // With kPlay, the level named: the computer plays at it, and the game starts with the
  // computer-opponent box ticked. Nothing when no level was named: the game starts as it always
  // did, the computer playing classic once the player ticks the box.
  std::optional<ComputerLevel> computer_level;
  std::string problem;  // with kRefuse: what is wrong, one line without the program's name
  // Playing a friend online: the address of a page a game server serves, where a room is
  // made (--play-friend), or a friend's invite link to join (--join). At most one is set.
  std::string play_friend_page;
  std::string join_link;
};

// The exit status of a command line the program refuses.
inline constexpr int kCommandLineRefusedStatus = 2;

// Reads the arguments after the program's name, each a word of UTF-8, left to right: --help and
// --version take effect where they stand, the first bad argument refuses the whole line, and of
// repeated levels the last one counts. A level is spelt exactly as `kComputerLevelNames` has it.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// What the player typed, fit to be shown on a terminal or in a box, in quotes: a character that
// would act on the terminal (a control or a format character) or a byte of no character as an
// escape (\x1b, \u202e), a backslash doubled, and a long text cut short with a mark that says so.
std::string Echoed(std::string_view typed);

// What the program prints for each request; every line ends in '\n'.
std::string UsageText();
std::string VersionText(std::string_view version);
// The refusal as printed on standard error, with the hint where to look.
std::string RefusalText(std::string_view problem);

}  // namespace tumbrix
