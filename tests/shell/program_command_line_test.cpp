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
#include "support/command_line_cases.h"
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

// The game's status, its standard output and its standard error, started in an empty folder
// with no display and no way to one.
class ProgramRun {
 public:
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
    if (output == Output::kFile) launch.output_file = (folder_ / "out.txt").string();
    if (output == Output::kFull) launch.output_file = "/dev/full";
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
  std::string Out() const { return folder_.ReadFile("out.txt"); }
  std::string Err() const { return folder_.ReadFile("err.txt"); }

 private:
  ScratchFolder folder_;
};

// The answers every build gives.
class ProgramAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ProgramAnswerTest, AnswersWithoutADisplay) {
  const AnswerCase& c = GetParam();
  ProgramRun run;
  EXPECT_EQ(run.Run(c.arguments), c.status);
  EXPECT_EQ(run.Out(), c.out);
  EXPECT_EQ(run.Err(), c.err);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramAnswerTest,
                         ::testing::ValuesIn(AnswerCases(TUMBRIX_VERSION)), CaseName());

struct ProgramCase {
  std::string name;
  std::vector<std::string> arguments;
  Output output;
  int status;
  std::string out;  // standard output, whole, where it goes to a file
  // Standard error, whole; nothing for a game that starts, where the system's libraries may
  // have their say.
  std::optional<std::string> err;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class ProgramCommandLineTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramCommandLineTest, EndsWithItsStatus) {
  const ProgramCase& c = GetParam();
  ProgramRun run;
  EXPECT_EQ(run.Run(c.arguments, c.output), c.status);
  if (c.output == Output::kFile) {
    EXPECT_EQ(run.Out(), c.out);
  }
  if (c.err) {
    EXPECT_EQ(run.Err(), *c.err);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramCommandLineTest,
    ::testing::Values(
        // An answer that cannot be written fails, as in GNU tools.
        ProgramCase{"HelpOnAFullDevice",
                    {"--help"},
                    Output::kFull,
                    1,
                    "",
                    "tumbrix: write error: No space left on device\n"},
        ProgramCase{"VersionWithItsOutputClosed",
                    {"--version"},
                    Output::kClosed,
                    1,
                    "",
                    "tumbrix: write error: Bad file descriptor\n"},
        // A refusal goes to the errors: a full output changes nothing.
        ProgramCase{"RefusalWithAFullOutput",
                    {"--frobnicate"},
                    Output::kFull,
                    2,
                    "",
                    "tumbrix: unknown option '--frobnicate'\nTry 'tumbrix --help'.\n"},
        // The longest word the system passes is cut as short as any.
        ProgramCase{"LongestLevelCutShort",
                    {"--computer=" + std::string(100000, 'x')},
                    Output::kFile,
                    2,
                    "",
                    "tumbrix: unknown level '" + std::string(40, 'x') +
                        "'... (cut short: 100000 bytes in all); the levels are classic, good and "
                        "strong\nTry 'tumbrix --help'.\n"},
        // A good level lets the game start: here it finds no display, as it says.
        ProgramCase{"GoodLevelStartsTheGame",
                    {"--computer", "strong"},
                    Output::kFile,
                    1,
                    kNoPointer,
                    std::nullopt},
        ProgramCase{"NoArgumentsStartTheGame", {}, Output::kFile, 1, kNoPointer, std::nullopt}),
    CaseName());

}  // namespace
}  // namespace tumbrix::testing
