// The command line: each level in both spellings, --help and --version where they stand, and
// every way a line is refused, with the message that says why.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/case_name.h"

namespace tumbrix::testing {
namespace {

using Request = CommandLine::Request;

// One command line with the outcome expected of it. A field that does not apply to the row's
// request is filled with kClassic or an empty string.
struct CommandLineCase {
  std::string name;
  // The rows pass string literals, so these views stay valid for as long as the tests run.
  std::vector<std::string_view> arguments;
  Request request;
  ComputerLevel level;  // with kPlay
  std::string problem;  // with kRefuse
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandLineCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

constexpr auto kClassic = ComputerLevel::kClassic;
constexpr auto kGood = ComputerLevel::kGood;
constexpr auto kStrong = ComputerLevel::kStrong;

// Shared by the rows where 'bogus' is given in either spelling or after a good level, so the
// wording must not depend on how the level was written.
const std::string kUnknownBogus = "unknown level 'bogus'; the levels are classic, good and strong";
// A missing level and an empty one count as the same fault, so "--computer" at the end of the
// line, "--computer=" and an empty second word all expect this text.
const std::string kNoLevel = "the option '--computer' needs a level: classic, good or strong";

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsTheLine) {
  const CommandLineCase& c = GetParam();
  const CommandLine command_line = ParseCommandLine(c.arguments);
  EXPECT_EQ(command_line.request, c.request);
  // The level is compared only when a game is to be played. VersionAfterALevel, for one, reads
  // "strong" before it stops, yet its row carries the filler kClassic.
  if (c.request == Request::kPlay) {
    EXPECT_EQ(command_line.computer_level, c.level);
  }
  // A line that is not refused must leave the problem empty, so a stray message beside a good
  // request fails too.
  EXPECT_EQ(command_line.problem, c.request == Request::kRefuse ? c.problem : "");
}

// The rows rest on one rule: words are read from left to right, and the first help, version or
// fault settles the request. So "--help --frobnicate" shows the usage, while "--frobnicate --help"
// is refused. A repeated level is no fault and replaces the one before, but an unknown level after
// a good one still refuses the whole line. "--computer" without "=" takes the next word unseen,
// which is why "--computer --help" complains of a level named '--help' instead of showing the
// usage.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        // The game as it always started: the game's own opponent.
        CommandLineCase{"NoArguments", {}, Request::kPlay, kClassic, ""},
        CommandLineCase{"ClassicJoined", {"--computer=classic"}, Request::kPlay, kClassic, ""},
        CommandLineCase{"GoodJoined", {"--computer=good"}, Request::kPlay, kGood, ""},
        CommandLineCase{"StrongJoined", {"--computer=strong"}, Request::kPlay, kStrong, ""},
        CommandLineCase{
            "ClassicAsTwoWords", {"--computer", "classic"}, Request::kPlay, kClassic, ""},
        CommandLineCase{"GoodAsTwoWords", {"--computer", "good"}, Request::kPlay, kGood, ""},
        CommandLineCase{"StrongAsTwoWords", {"--computer", "strong"}, Request::kPlay, kStrong, ""},
        // Of repeated levels the last counts, in either spelling.
        CommandLineCase{"LastLevelCounts",
                        {"--computer=strong", "--computer", "good"},
                        Request::kPlay,
                        kGood,
                        ""},
        CommandLineCase{"LastLevelCountsBackToClassic",
                        {"--computer", "strong", "--computer=classic"},
                        Request::kPlay,
                        kClassic,
                        ""},
        // "--" ends the options; nothing may follow it.
        CommandLineCase{"EndOfOptions", {"--computer=good", "--"}, Request::kPlay, kGood, ""},
        CommandLineCase{"Help", {"--help"}, Request::kShowUsage, kClassic, ""},
        CommandLineCase{"Version", {"--version"}, Request::kShowVersion, kClassic, ""},
        // Both act where they stand: what follows is not read, what comes before is.
        CommandLineCase{
            "HelpBeforeABadOption", {"--help", "--frobnicate"}, Request::kShowUsage, kClassic, ""},
        CommandLineCase{"VersionAfterALevel",
                        {"--computer=strong", "--version", "bogus"},
                        Request::kShowVersion,
                        kClassic,
                        ""},
        CommandLineCase{
            "FirstOfHelpAndVersion", {"--version", "--help"}, Request::kShowVersion, kClassic, ""},
        CommandLineCase{"BadOptionBeforeHelp",
                        {"--frobnicate", "--help"},
                        Request::kRefuse,
                        kClassic,
                        "unknown option '--frobnicate'"},
        CommandLineCase{
            "UnknownLevel", {"--computer=bogus"}, Request::kRefuse, kClassic, kUnknownBogus},
        CommandLineCase{"UnknownLevelAsTwoWords",
                        {"--computer", "bogus"},
                        Request::kRefuse,
                        kClassic,
                        kUnknownBogus},
        // Levels are spelt exactly, and only whole.
        CommandLineCase{"LevelInCapitals",
                        {"--computer=Strong"},
                        Request::kRefuse,
                        kClassic,
                        "unknown level 'Strong'; the levels are classic, good and strong"},
        CommandLineCase{"LevelWithASpace",
                        {"--computer=strong "},
                        Request::kRefuse,
                        kClassic,
                        "unknown level 'strong '; the levels are classic, good and strong"},
        CommandLineCase{"GoodLevelThenUnknown",
                        {"--computer=good", "--computer=bogus"},
                        Request::kRefuse,
                        kClassic,
                        kUnknownBogus},
        CommandLineCase{"MissingLevel", {"--computer"}, Request::kRefuse, kClassic, kNoLevel},
        CommandLineCase{"EmptyLevel", {"--computer="}, Request::kRefuse, kClassic, kNoLevel},
        CommandLineCase{
            "EmptyLevelAsTwoWords", {"--computer", ""}, Request::kRefuse, kClassic, kNoLevel},
        // The next word is the level, whatever it looks like, as in GNU tools.
        CommandLineCase{"OptionTakenAsTheLevel",
                        {"--computer", "--help"},
                        Request::kRefuse,
                        kClassic,
                        "unknown level '--help'; the levels are classic, good and strong"},
        CommandLineCase{"UnknownOption",
                        {"--frobnicate"},
                        Request::kRefuse,
                        kClassic,
                        "unknown option '--frobnicate'"},
        CommandLineCase{"ShortOption", {"-h"}, Request::kRefuse, kClassic, "unknown option '-h'"},
        CommandLineCase{"OptionThatOnlyBeginsLikeOne",
                        {"--computers=strong"},
                        Request::kRefuse,
                        kClassic,
                        "unknown option '--computers=strong'"},
        CommandLineCase{"ValueForHelp",
                        {"--help=all"},
                        Request::kRefuse,
                        kClassic,
                        "the option '--help' takes no value"},
        CommandLineCase{"ValueForVersion",
                        {"--version=1"},
                        Request::kRefuse,
                        kClassic,
                        "the option '--version' takes no value"},
        CommandLineCase{"StrayArgument",
                        {"strong"},
                        Request::kRefuse,
                        kClassic,
                        "unexpected argument 'strong'"},
        CommandLineCase{"StrayArgumentAfterALevel",
                        {"--computer=good", "TUMBRIX!.DAT"},
                        Request::kRefuse,
                        kClassic,
                        "unexpected argument 'TUMBRIX!.DAT'"},
        CommandLineCase{"StrayDash", {"-"}, Request::kRefuse, kClassic, "unexpected argument '-'"},
        CommandLineCase{"OptionAfterTheEndOfOptions",
                        {"--", "--help"},
                        Request::kRefuse,
                        kClassic,
                        "unexpected argument '--help'"}),
    CaseName());

// Every level named on the command line is one the option takes back.
TEST(CommandLineLevels, EveryNamedLevelIsTaken) {
  // Driven by the array of names itself, so a level added there is tried here without a new row.
  for (const std::string_view name : kComputerLevelNames) {
    const std::string joined = "--computer=" + std::string(name);
    // The view points into joined, which therefore has to be a named string that outlives the
    // parse; a temporary would leave it dangling.
    const std::vector<std::string_view> arguments{joined};
    const CommandLine command_line = ParseCommandLine(arguments);
    EXPECT_EQ(command_line.request, Request::kPlay) << name;
    // Closes the circle from name to level and back, so two names that led to the same level would
    // fail here.
    EXPECT_EQ(ComputerLevelName(command_line.computer_level), name);
  }
}

TEST(CommandLineTexts, UsageNamesTheOptionsEveryLevelAndThePicture) {
  const std::string usage = UsageText();
  // The line break belongs to the check: nothing else may stand on the first line.
  EXPECT_TRUE(usage.starts_with("Usage: tumbrix [--computer=LEVEL]\n")) << usage;
  // The line break and two spaces before each option tie the match to the start of an indented
  // line, and the space after it makes sure the option is not just the beginning of a longer word.
  for (const char* option : {"--computer=LEVEL ", "--help ", "--version "})
    EXPECT_NE(usage.find(std::string("\n  ") + option), std::string::npos) << option;
  // One line for each level, its name first.
  for (const std::string_view name : kComputerLevelNames)
    EXPECT_NE(usage.find("\n  " + std::string(name) + " "), std::string::npos) << name;
  // The usage must name the picture file the program works with.
  EXPECT_NE(usage.find("TUMBRIX!.DAT"), std::string::npos);
  // The closing line break matters to the loop below, which measures only lines that end in one.
  // Without it an overlong last line would go unnoticed.
  EXPECT_TRUE(usage.ends_with(".\n"));
  // A terminal's width, and a message box's.
  for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos;
       start = end + 1)
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
}

TEST(CommandLineTexts, VersionAndRefusalAreGnuStyle) {
  // The number is handed in by the caller, so the test does not change with a release.
  EXPECT_EQ(VersionText("1.2.3"), "tumbrix 1.2.3\n");
  // Two lines: the program's name with the problem as ParseCommandLine words it, then a pointer to
  // the help. The problem itself carries neither prefix nor line break.
  EXPECT_EQ(RefusalText("unknown option '-x'"),
            "tumbrix: unknown option '-x'\nTry 'tumbrix --help'.\n");
}

}  // namespace
}  // namespace tumbrix::testing
