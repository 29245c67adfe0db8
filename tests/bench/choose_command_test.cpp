// The levels' choose command as a judge drives it: each good line gets its pit, a bad line a
// short message naming it with status 2, whatever the line holds, and an answer that cannot be
// written fails with status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

extern char** environ;

namespace tumbrix::testing {
namespace {

// Where the command's standard output goes.
enum class Output { kFile, kFullDevice, kClosed };

struct Ran {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string out;
  std::string err;
};

class ChooseCommandTest : public ::testing::Test {
 protected:
  // Starts `choose classic` with `input` as its standard input, its standard output as
  // `output` says and its standard error in a file.
  pid_t Start(int input, Output output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (output == Output::kClosed) {
      posix_spawn_file_actions_addclose(&actions, 1);
    } else {
      const std::string out_path =
          output == Output::kFullDevice ? "/dev/full" : (folder_ / "out.txt").string();
      posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
    }
    const std::string err_path = (folder_ / "err.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string program = TUMBRIX_CHOOSE_PATH;
    std::string level = "classic";
    std::vector<char*> arguments = {program.data(), level.data(), nullptr};
    pid_t pid = -1;
    const int failure =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) ADD_FAILURE() << "choose cannot be started: " << failure;
    return failure == 0 ? pid : -1;
  }

  // Waits for the command to end, with a guard against a hang.
  Ran Finish(pid_t pid) {
    Ran ran;
    if (pid < 0) return ran;
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "choose did not end";
    }
    if (ended && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    std::error_code no_file;
    if (std::filesystem::exists(folder_ / "out.txt", no_file))
      ran.out = folder_.ReadFile("out.txt");
    ran.err = folder_.ReadFile("err.txt");
    return ran;
  }

  Ran Run(const std::string& input, Output output = Output::kFile) {
    folder_.WriteFile("in.txt", std::vector<std::uint8_t>(input.begin(), input.end()));
    const int file = ::open((folder_ / "in.txt").c_str(), O_RDONLY | O_CLOEXEC);
    const pid_t pid = Start(file, output);
    ::close(file);
    return Finish(pid);
  }

  ScratchFolder folder_;
};

// Positions with one legal move only, so that any level's answer is known: the mover's pit 5,
// then its pit 0.
constexpr char kOnlyLastPit[] = "0 0 0 0 0 1 0 4 4 4 4 4 4 0\n";
constexpr char kOnlyFirstPit[] = "1 0 0 0 0 0 0 4 4 4 4 4 4 0\n";

TEST_F(ChooseCommandTest, AnswersEachLineWithItsPit) {
  // Spaces, tabs and a carriage return around the counts; the last line without its end.
  const Ran ran = Run(std::string(kOnlyLastPit) + " 1\t0 0 0 0 0 0 4 4 4 4 4 4 0 \r\n" +
                      "0 0 0 0 0 1 0 4 4 4 4 4 4 0");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, "5\n0\n5\n");
  EXPECT_EQ(ran.err, "");
}

struct RefusedLine {
  std::string name;
  std::string line;
  std::string message;  // after "choose: line 2: "
};

void PrintTo(const RefusedLine& c, std::ostream* out) { *out << c.name; }

class RefusedLineTest : public ChooseCommandTest,
                        public ::testing::WithParamInterface<RefusedLine> {};

// A good line first, answered, then the bad one, named by its number: the message is the
// whole of standard error, so no byte of the line reaches the terminal unescaped.
TEST_P(RefusedLineTest, IsNamedInAShortMessage) {
  const RefusedLine& c = GetParam();
  const Ran ran = Run(kOnlyLastPit + c.line + "\n" + kOnlyFirstPit);
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "5\n");
  EXPECT_EQ(ran.err, "choose: line 2: " + c.message + "\n");
}

std::string Repeated(const std::string& word, int times) {
  std::string text;
  for (int k = 0; k < times; ++k) text += (k ? " " : "") + word;
  return text;
}

const std::string kMost = "is more stones than a board holds (255)";

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLineTest,
    ::testing::Values(
        // Counts that the sum of all would wrap past the largest integer.
        RefusedLine{"CountOfTheLargestInteger", "4 4 4 2147483647 4 4 0 4 4 4 4 4 4 0",
                    "\"2147483647\" " + kMost},
        RefusedLine{"TwoCountsThatWrapTheSum", "1 0 0 0 0 0 2147483647 2147483647 2 0 0 0 0 0",
                    "\"2147483647\" " + kMost},
        RefusedLine{"FourteenLargestIntegers", Repeated("2147483647", 14),
                    "\"2147483647\" " + kMost},
        RefusedLine{"CountPastTheLargestInteger", "4 4 4 4 4 4 0 4 4 4 4 4 4 99999999999",
                    "\"99999999999\" " + kMost},
        RefusedLine{"CountOneOverTheBoard", "256 0 0 0 0 0 0 0 0 0 0 0 0 0", "\"256\" " + kMost},
        RefusedLine{"TotalOneOverTheBoard", "200 0 0 0 0 0 0 0 0 0 0 0 0 56",
                    "256 stones, more than 255"},
        RefusedLine{"NegativeCount", "-4 4 4 4 4 4 0 4 4 4 4 4 4 0",
                    "\"-4\" is not a count of stones"},
        RefusedLine{"TooFewCounts", "4 4 4", "3 counts where there must be 14"},
        RefusedLine{"TooManyCounts", Repeated("1", 15), "15 counts where there must be 14"},
        RefusedLine{"NoMoveForTheMover", "0 0 0 0 0 0 0 4 4 4 4 4 4 0",
                    "the side to move has no stone in its pits, so no move"},
        // What a terminal would act on is shown escaped.
        RefusedLine{"TerminalEscape", "4 4 \x1b]0;X\x07 4",
                    "\"\\x1b]0;X\\x07\" is not a count of stones"},
        RefusedLine{"NulBytes", std::string("4 \0\0 4", 6),
                    "\"\\x00\\x00\" is not a count of stones"},
        RefusedLine{"QuoteAndBackslash", "4 \"\\ 4", "\"\\x22\\x5c\" is not a count of stones"},
        RefusedLine{"FullWidthLetter", "4 \xef\xbd\x93 4",
                    "\"\\xef\\xbd\\x93\" is not a count of stones"},
        RefusedLine{"DeleteCharacter", "4 4\x7f", "\"4\\x7f\" is not a count of stones"},
        // A long word is cut short, and the message says so.
        RefusedLine{"LongWord", "4 " + std::string(200, 'x'),
                    "\"" + std::string(32, 'x') +
                        "\"... (cut short, 200 bytes in all) is not a count of stones"},
        RefusedLine{"LongCount", std::string(100, '7') + " 4",
                    "\"" + std::string(32, '7') + "\"... (cut short, 100 bytes in all) " + kMost},
        // A line past any sane length is refused without being shown.
        RefusedLine{"LongLine", Repeated("4", 200), "longer than 256 bytes"},
        RefusedLine{"TenMegabytesOfNuls", std::string(10'000'000, '\0'), "longer than 256 bytes"}),
    CaseName());

// The line is refused once it is too long, without the rest being read: an endless line ends
// the command as soon as a short one does. The input is a pipe fed until the command closes it.
TEST_F(ChooseCommandTest, ReadsNoFurtherThanALineMayReach) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  const pid_t pid = Start(pipe_ends[0], Output::kFile);
  ::close(pipe_ends[0]);
  ::fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);
  const std::string chunk(4096, '\0');
  constexpr std::size_t kFedAtMost = 64 << 20;
  std::size_t fed = 0;
  bool closed_by_the_command = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitTimeoutSeconds);
  while (fed < kFedAtMost && std::chrono::steady_clock::now() < deadline) {
    const ssize_t written = ::write(pipe_ends[1], chunk.data(), chunk.size());
    if (written > 0) {
      fed += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EPIPE) {
      closed_by_the_command = true;
      break;
    } else {
      pollfd writable{pipe_ends[1], POLLOUT, 0};
      ::poll(&writable, 1, 100);
    }
  }
  ::close(pipe_ends[1]);
  const Ran ran = Finish(pid);
  EXPECT_TRUE(closed_by_the_command) << fed << " bytes fed";
  // What the pipe holds, and no more.
  EXPECT_LT(fed, std::size_t{1} << 20);
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, "choose: line 1: longer than 256 bytes\n");
}

struct FailedWrite {
  std::string name;
  Output output;
  std::string reason;
};

void PrintTo(const FailedWrite& c, std::ostream* out) { *out << c.name; }

class FailedWriteTest : public ChooseCommandTest,
                        public ::testing::WithParamInterface<FailedWrite> {};

TEST_P(FailedWriteTest, EndsWithStatusOne) {
  const Ran ran = Run(kOnlyLastPit, GetParam().output);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "choose: cannot write the answer: " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FailedWriteTest,
    ::testing::Values(FailedWrite{"FullDevice", Output::kFullDevice, "No space left on device"},
                      FailedWrite{"ClosedOutput", Output::kClosed, "Bad file descriptor"}),
    CaseName());

}  // namespace
}  // namespace tumbrix::testing
