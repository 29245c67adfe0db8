// The command line: each level in both spellings, --help and --version where they stand, and
// every way a line is refused, with the message that says why and what was typed shown safely.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_name.h"

namespace tumbrix::testing {
namespace {

using Request = CommandLine::Request;

struct CommandLineCase {
  std::string name;
  std::vector<std::string_view> arguments;
  Request request;
  std::optional<ComputerLevel> level;  // the level named; nothing with no level or no game
  std::string problem;                 // with kRefuse
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandLineCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

constexpr std::optional<ComputerLevel> kNone;
constexpr auto kClassic = ComputerLevel::kClassic;
constexpr auto kGood = ComputerLevel::kGood;
constexpr auto kStrong = ComputerLevel::kStrong;

const std::string kUnknownBogus = "unknown level 'bogus'; the levels are classic, good and strong";
const std::string kLongLevelWord = "--computer=" + std::string(10000, 'a');
const std::string_view kLongLevel = std::string_view(kLongLevelWord).substr(0);
const std::string kNoLevel = "the option '--computer' needs a level: classic, good or strong";

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsTheLine) {
  const CommandLineCase& c = GetParam();
  const CommandLine command_line = ParseCommandLine(c.arguments);
  EXPECT_EQ(command_line.request, c.request);
  EXPECT_EQ(command_line.computer_level, c.level);
  EXPECT_EQ(command_line.problem, c.request == Request::kRefuse ? c.problem : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        // The game as it always started: no level named.
        CommandLineCase{"NoArguments", {}, Request::kPlay, kNone, ""},
        CommandLineCase{"EndOfOptionsAlone", {"--"}, Request::kPlay, kNone, ""},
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
        CommandLineCase{"Help", {"--help"}, Request::kShowUsage, kNone, ""},
        CommandLineCase{"Version", {"--version"}, Request::kShowVersion, kNone, ""},
        // Both act where they stand: what follows is not read, what comes before is.
        CommandLineCase{
            "HelpBeforeABadOption", {"--help", "--frobnicate"}, Request::kShowUsage, kNone, ""},
        CommandLineCase{"VersionAfterALevel",
                        {"--computer=strong", "--version", "bogus"},
                        Request::kShowVersion,
                        kNone,
                        ""},
        CommandLineCase{
            "FirstOfHelpAndVersion", {"--version", "--help"}, Request::kShowVersion, kNone, ""},
        CommandLineCase{"BadOptionBeforeHelp",
                        {"--frobnicate", "--help"},
                        Request::kRefuse,
                        kNone,
                        "unknown option '--frobnicate'"},
        CommandLineCase{
            "UnknownLevel", {"--computer=bogus"}, Request::kRefuse, kNone, kUnknownBogus},
        CommandLineCase{"UnknownLevelAsTwoWords",
                        {"--computer", "bogus"},
                        Request::kRefuse,
                        kNone,
                        kUnknownBogus},
        // Levels are spelt exactly, and only whole.
        CommandLineCase{"LevelInCapitals",
                        {"--computer=Strong"},
                        Request::kRefuse,
                        kNone,
                        "unknown level 'Strong'; the levels are classic, good and strong"},
        CommandLineCase{"LevelWithASpace",
                        {"--computer=strong "},
                        Request::kRefuse,
                        kNone,
                        "unknown level 'strong '; the levels are classic, good and strong"},
        CommandLineCase{"GoodLevelThenUnknown",
                        {"--computer=good", "--computer=bogus"},
                        Request::kRefuse,
                        kNone,
                        kUnknownBogus},
        CommandLineCase{"MissingLevel", {"--computer"}, Request::kRefuse, kNone, kNoLevel},
        CommandLineCase{"EmptyLevel", {"--computer="}, Request::kRefuse, kNone, kNoLevel},
        CommandLineCase{
            "EmptyLevelAsTwoWords", {"--computer", ""}, Request::kRefuse, kNone, kNoLevel},
        // The next word is the level, whatever it looks like, as in GNU tools.
        CommandLineCase{"OptionTakenAsTheLevel",
                        {"--computer", "--help"},
                        Request::kRefuse,
                        kNone,
                        "unknown level '--help'; the levels are classic, good and strong"},
        CommandLineCase{"UnknownOption",
                        {"--frobnicate"},
                        Request::kRefuse,
                        kNone,
                        "unknown option '--frobnicate'"},
        CommandLineCase{"ShortHelp", {"-h"}, Request::kShowUsage, kNone, ""},
        CommandLineCase{
            "ShortHelpAfterALevel", {"--computer=good", "-h"}, Request::kShowUsage, kNone, ""},
        CommandLineCase{"OtherShortOption", {"-v"}, Request::kRefuse, kNone, "unknown option '-v'"},
        CommandLineCase{
            "ShortHelpWithMore", {"-hv"}, Request::kRefuse, kNone, "unknown option '-hv'"},
        // Look-alikes are other characters: full-width letters and hyphens.
        CommandLineCase{"FullWidthLevel",
                        {"--computer=\uFF53\uFF54\uFF52\uFF4F\uFF4E\uFF47"},
                        Request::kRefuse,
                        kNone,
                        "unknown level '\uFF53\uFF54\uFF52\uFF4F\uFF4E\uFF47'; the levels are "
                        "classic, good and strong"},
        CommandLineCase{"FullWidthHyphens",
                        {"\uFF0D\uFF0Dhelp"},
                        Request::kRefuse,
                        kNone,
                        "unexpected argument '\uFF0D\uFF0Dhelp'"},
        // What would act on the terminal is shown escaped.
        CommandLineCase{"TerminalTitleInALevel",
                        {"--computer=\x1b]0;X\a"},
                        Request::kRefuse,
                        kNone,
                        "unknown level '\\x1b]0;X\\x07'; the levels are classic, good and strong"},
        CommandLineCase{"NulAndNewLineInAnOption",
                        {std::string_view("--x\0\ny", 6)},
                        Request::kRefuse,
                        kNone,
                        "unknown option '--x\\x00\\x0ay'"},
        CommandLineCase{"LongLevelCutShort",
                        {kLongLevel},
                        Request::kRefuse,
                        kNone,
                        "unknown level '" + std::string(40, 'a') +
                            "'... (cut short: 10000 bytes in all); the levels are classic, good "
                            "and strong"},
        CommandLineCase{"OptionThatOnlyBeginsLikeOne",
                        {"--computers=strong"},
                        Request::kRefuse,
                        kNone,
                        "unknown option '--computers=strong'"},
        CommandLineCase{"ValueForHelp",
                        {"--help=all"},
                        Request::kRefuse,
                        kNone,
                        "the option '--help' takes no value"},
        CommandLineCase{"ValueForVersion",
                        {"--version=1"},
                        Request::kRefuse,
                        kNone,
                        "the option '--version' takes no value"},
        CommandLineCase{
            "StrayArgument", {"strong"}, Request::kRefuse, kNone, "unexpected argument 'strong'"},
        CommandLineCase{"StrayArgumentAfterALevel",
                        {"--computer=good", "TUMBRIX!.DAT"},
                        Request::kRefuse,
                        kNone,
                        "unexpected argument 'TUMBRIX!.DAT'"},
        CommandLineCase{"StrayDash", {"-"}, Request::kRefuse, kNone, "unexpected argument '-'"},
        CommandLineCase{"OptionAfterTheEndOfOptions",
                        {"--", "--help"},
                        Request::kRefuse,
                        kNone,
                        "unexpected argument '--help'"}),
    CaseName());

// What the player typed, as the refusals show it.
struct EchoCase {
  std::string name;
  std::string typed;
  std::string shown;
};

void PrintTo(const EchoCase& c, std::ostream* out) { *out << c.name; }

class EchoedTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoedTest, ShowsWhatWasTypedSafely) {
  EXPECT_EQ(Echoed(GetParam().typed), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EchoedTest,
    ::testing::Values(
        EchoCase{"Plain", "bogus", "'bogus'"}, EchoCase{"Empty", "", "''"},
        EchoCase{"Accented", "\u00e9t\u00e9", "'\u00e9t\u00e9'"},
        // A backslash typed is doubled, so that no escape can be forged.
        EchoCase{"Backslash", "a\\x1b", "'a\\\\x1b'"}, EchoCase{"Delete", "a\x7f", "'a\\x7f'"},
        EchoCase{"TabAndReturn", "\t\r", "'\\x09\\x0d'"},
        // C1 controls (here the eight-bit CSI), direction overrides and the byte-order mark.
        EchoCase{"EightBitControl", "\u009b31m", "'\\u009b31m'"},
        EchoCase{"RightToLeftOverride", "\u202eevil", "'\\u202eevil'"},
        EchoCase{"ByteOrderMark", "\ufeffstrong", "'\\ufeffstrong'"},
        EchoCase{"LineSeparator", "a\u2028b", "'a\\u2028b'"},
        // Bytes of no character, each on its own: a stray continuation, a lead without its
        // follower, an overlong slash, an encoded surrogate.
        EchoCase{"StrayContinuation", "\x80z", "'\\x80z'"},
        EchoCase{"CutSequence", "\xe2\x80", "'\\xe2\\x80'"},
        EchoCase{"OverlongSlash", "\xc0\xaf", "'\\xc0\\xaf'"},
        EchoCase{"EncodedSurrogate", "\xed\xa0\x80", "'\\xed\\xa0\\x80'"},
        EchoCase{"FortyCharactersWhole", std::string(40, 'b'), "'" + std::string(40, 'b') + "'"},
        EchoCase{"FortyOneCutShort", std::string(41, 'b'),
                 "'" + std::string(40, 'b') + "'... (cut short: 41 bytes in all)"},
        // Characters, not bytes, are counted, and none is cut in two.
        EchoCase{"WideCharactersCutWhole",
                 [] {
                   std::string text;
                   for (int i = 0; i < 50; ++i) text += "\uff53";
                   return text;
                 }(),
                 [] {
                   std::string text = "'";
                   for (int i = 0; i < 40; ++i) text += "\uff53";
                   return text + "'... (cut short: 150 bytes in all)";
                 }()},
        EchoCase{"EscapesCountAsOne", std::string(45, '\x1b'),
                 [] {
                   std::string text = "'";
                   for (int i = 0; i < 40; ++i) text += "\\x1b";
                   return text + "'... (cut short: 45 bytes in all)";
                 }()}),
    CaseName());

TEST(CommandLineTexts, UsageNamesTheOptionsEveryLevelAndThePicture) {
  const std::string usage = UsageText();
  EXPECT_TRUE(usage.starts_with("Usage: tumbrix [--computer=LEVEL]\n")) << usage;
  for (const char* option : {"--computer=LEVEL ", "-h, --help ", "--version ", "-- "})
    EXPECT_NE(usage.find(std::string("\n  ") + option), std::string::npos) << option;
  // One line for each level, its name first.
  for (const std::string_view name : kComputerLevelNames)
    EXPECT_NE(usage.find("\n  " + std::string(name) + " "), std::string::npos) << name;
  EXPECT_NE(usage.find("TUMBRIX!.DAT"), std::string::npos);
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
