// The built game's command line: --help and --version answer on standard output with status 0,
// a bad line is refused on standard error with status 2, and neither opens a display; an answer
// that cannot be written fails. Every case runs with no display at all, where a game that starts
// ends with status 1 and "No Mouse Driver Detected.": a 2 shows the game never started.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace tumbrix::testing {
namespace {

constexpr char kNoPointer[] = "Critical Error:\nNo Mouse Driver Detected.\n";

// Where the game's standard output goes.
enum class Output {
  kFile,    // a file the test reads
  kFull,    // a device that is always full
  kClosed,  // none: the descriptor is closed
};

struct ProgramCase {
  std::string name;
  std::vector<std::string> arguments;
  int status;
  std::string out;  // standard output, whole; "usage" for the usage, which a line below checks
  // Standard error, whole; nothing for a game that starts, where the system's libraries may
  // have their say.
  std::optional<std::string> err;
  Output output = Output::kFile;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class ProgramCommandLineTest : public ::testing::TestWithParam<ProgramCase> {
 protected:
  // The game's status, its standard output and its standard error, started in an empty folder
  // with no display and no way to one.
  int Run(const std::vector<std::string>& arguments, Output output = Output::kFile) {
    Launch launch;
    launch.arguments = {"tumbrix"};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.program = TUMBRIX_GAME_PATH;
    launch.folder = folder_.path().string();
    launch.environment = {{"DISPLAY", ""},
                          {"WAYLAND_DISPLAY", ""},
                          {"WAYLAND_SOCKET", ""},
                          {"SDL_VIDEODRIVER", ""},
                          {"SDL_AUDIODRIVER", "dummy"}};
    launch.output_file = output == Output::kFull ? "/dev/full" : (folder_ / "out.txt").string();
    if (output == Output::kClosed) launch.output_file.clear();
    launch.error_file = (folder_ / "err.txt").string();
    const std::function<int()> start = Program(launch);
    ChildProcess game([&] {
      if (output == Output::kClosed) ::close(STDOUT_FILENO);
      return start();
    });
    const std::optional<int> end = game.WaitForEnd();
    if (!end) ADD_FAILURE() << "the game did not end";
    if (!end || !WIFEXITED(*end)) return -1;
    return WEXITSTATUS(*end);
  }

  ScratchFolder folder_;
};

TEST_P(ProgramCommandLineTest, AnswersWithoutADisplay) {
  const ProgramCase& c = GetParam();
  EXPECT_EQ(Run(c.arguments, c.output), c.status);
  const std::string out = c.output == Output::kFile ? folder_.ReadFile("out.txt") : "";
  if (c.out == "usage") {
    EXPECT_TRUE(out.starts_with("Usage: tumbrix [--computer=LEVEL]\n")) << out;
    EXPECT_NE(out.find("\n  strong "), std::string::npos) << out;
  } else {
    EXPECT_EQ(out, c.out);
  }
  if (c.err) {
    EXPECT_EQ(folder_.ReadFile("err.txt"), *c.err);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramCommandLineTest,
    ::testing::Values(
        ProgramCase{"Help", {"--help"}, 0, "usage", ""},
        ProgramCase{"Version", {"--version"}, 0, "tumbrix " TUMBRIX_VERSION "\n", ""},
        ProgramCase{"UnknownLevel",
                    {"--computer=bogus"},
                    2,
                    "",
                    "tumbrix: unknown level 'bogus'; the levels are classic, good and strong\n"
                    "Try 'tumbrix --help'.\n"},
        ProgramCase{"UnknownOption",
                    {"--frobnicate"},
                    2,
                    "",
                    "tumbrix: unknown option '--frobnicate'\nTry 'tumbrix --help'.\n"},
        ProgramCase{"MissingLevel",
                    {"--computer"},
                    2,
                    "",
                    "tumbrix: the option '--computer' needs a level: classic, good or strong\n"
                    "Try 'tumbrix --help'.\n"},
        ProgramCase{"ShortHelp", {"-h"}, 0, "usage", ""},
        // Full-width look-alikes are other characters, refused as such.
        ProgramCase{"FullWidthLevel",
                    {"--computer=\uFF53\uFF54\uFF52\uFF4F\uFF4E\uFF47"},
                    2,
                    "",
                    "tumbrix: unknown level '\uFF53\uFF54\uFF52\uFF4F\uFF4E\uFF47'; the levels "
                    "are classic, good and strong\nTry 'tumbrix --help'.\n"},
        ProgramCase{"FullWidthHelp",
                    {"\uFF0D\uFF0Dhelp"},
                    2,
                    "",
                    "tumbrix: unexpected argument '\uFF0D\uFF0Dhelp'\nTry 'tumbrix --help'.\n"},
        // Nothing typed reaches the terminal as it was typed: a title set, a flood of bytes.
        ProgramCase{"TerminalTitleEscaped",
                    {"--computer=\x1b]0;X\a"},
                    2,
                    "",
                    "tumbrix: unknown level '\\x1b]0;X\\x07'; the levels are classic, good and "
                    "strong\nTry 'tumbrix --help'.\n"},
        ProgramCase{"LongLevelCutShort",
                    {"--computer=" + std::string(100000, 'x')},
                    2,
                    "",
                    "tumbrix: unknown level '" + std::string(40, 'x') +
                        "'... (cut short: 100000 bytes in all); the levels are classic, good and "
                        "strong\nTry 'tumbrix --help'.\n"},
        // An answer that cannot be written fails, as in GNU tools.
        ProgramCase{"HelpOnAFullDevice",
                    {"--help"},
                    1,
                    "",
                    "tumbrix: write error: No space left on device\n",
                    Output::kFull},
        ProgramCase{"VersionWithItsOutputClosed",
                    {"--version"},
                    1,
                    "",
                    "tumbrix: write error: Bad file descriptor\n",
                    Output::kClosed},
        // A refusal goes to the errors: a full output changes nothing.
        ProgramCase{"RefusalWithAFullOutput",
                    {"--frobnicate"},
                    2,
                    "",
                    "tumbrix: unknown option '--frobnicate'\nTry 'tumbrix --help'.\n",
                    Output::kFull},
        // A good level lets the game start: here it finds no display, as it says.
        ProgramCase{
            "GoodLevelStartsTheGame", {"--computer", "strong"}, 1, kNoPointer, std::nullopt},
        ProgramCase{"NoArgumentsStartTheGame", {}, 1, kNoPointer, std::nullopt}),
    CaseName());

}  // namespace
}  // namespace tumbrix::testing
