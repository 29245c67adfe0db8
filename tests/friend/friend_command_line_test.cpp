// The built game refuses a friend's address that is not one like any bad option: one line of
// problem and the hint on standard error, status 2, nothing on standard output, and no window:
// with no display, a game that started would end with status 1 instead.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace tumbrix::testing {
namespace {

struct RefusedCase {
  std::string name;
  std::vector<std::string> arguments;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class FriendRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FriendRefusalTest, EndsWithStatusTwoAndOneLine) {
  ScratchFolder folder;
  Launch launch;
  launch.arguments = {"tumbrix"};
  const std::vector<std::string>& arguments = GetParam().arguments;
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.program = TUMBRIX_GAME_PATH;
  launch.folder = folder.path().string();
  launch.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_AUDIODRIVER", "dummy"}};
  launch.output_file = (folder / "out.txt").string();
  launch.error_file = (folder / "err.txt").string();
  ChildProcess game(Program(launch));
  const std::optional<int> end = game.WaitForEnd();
  ASSERT_TRUE(end) << "the game did not end";
  ASSERT_TRUE(WIFEXITED(*end));
  EXPECT_EQ(WEXITSTATUS(*end), 2);
  EXPECT_EQ(folder.ReadFile("out.txt"), "");
  const std::string err = folder.ReadFile("err.txt");
  EXPECT_TRUE(err.starts_with("tumbrix: the option")) << err;
  EXPECT_TRUE(err.ends_with("\nTry 'tumbrix --help'.\n")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FriendRefusalTest,
    ::testing::Values(RefusedCase{"PlayFriendNotAnAddress", {"--play-friend=not an address"}},
                      RefusedCase{"PlayFriendOtherScheme", {"--play-friend=ftp://example.org/"}},
                      RefusedCase{"PlayFriendWithoutValue", {"--play-friend"}},
                      RefusedCase{"JoinAPageWithoutRoom", {"--join=http://127.0.0.1:8640/"}},
                      RefusedCase{"JoinABadRoom", {"--join=http://127.0.0.1:8640/#room=123"}},
                      RefusedCase{"JoinWithoutValue", {"--join"}},
                      RefusedCase{
                          "BothOptions",
                          {"--play-friend=http://127.0.0.1:8640/",
                           "--join=http://127.0.0.1:8640/#room=0123456789abcdef0123456789abcdef"}}),
    CaseName());

}  // namespace
}  // namespace tumbrix::testing
