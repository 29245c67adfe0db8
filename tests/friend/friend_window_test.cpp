// The built game playing a friend in real windows on a virtual X display, through the real
// server on loopback: the invite link on standard output and in the window title until the
// friend has joined, the title following the room, and the end on request (a signal, the close
// box) at once, also while the connection is still being made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "server/server_process.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"
#include "support/x11_window.h"

namespace tumbrix::testing {
namespace {

constexpr const char* kSecret = "a secret of the window tests";
const std::regex kInviteLine("(http://127\\.0\\.0\\.1:[0-9]+/#room=[0-9a-f]{32})\n");

class FriendWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_FAIL() << "no DISPLAY: run through ctest";
    std::filesystem::copy_file(TUMBRIX_PICTURE_PATH, folder_ / "TUMBRIX!.DAT");
    std::filesystem::create_directory(folder_ / "web");
  }

  // The game with `option`, its output in files named after `name`.
  std::unique_ptr<ChildProcess> Launch(const std::string& option, const std::string& name) {
    testing::Launch launch;
    launch.arguments = {"tumbrix", option};
    launch.program = TUMBRIX_GAME_PATH;
    launch.folder = folder_.path().string();
    launch.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    launch.output_file = (folder_ / (name + ".out")).string();
    launch.error_file = (folder_ / (name + ".err")).string();
    return std::make_unique<ChildProcess>(Program(launch));
  }

  bool TitleShows(const std::string& title) {
    return WaitFor([&] { return FindWindow(title) != 0; });
  }

  std::string Output(const std::string& name) const { return folder_.ReadFile(name); }

  ScratchFolder folder_;
};

TEST_F(FriendWindowTest, TheLinkGoesOutAndTheTitleFollowsTheRoom) {
  ServerProcess server(folder_, With(), kSecret);
  const std::string page = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  std::unique_ptr<ChildProcess> creator = Launch("--play-friend=" + page, "creator");
  std::smatch link;
  std::string out;
  ASSERT_TRUE(WaitFor([&] {
    out = Output("creator.out");
    return std::regex_match(out, link, kInviteLine);
  })) << out
      << Output("creator.err");
  ASSERT_TRUE(TitleShows("Tumbrix - send your friend this link: " + link[1].str()));

  std::unique_ptr<ChildProcess> joiner = Launch("--join=" + link[1].str(), "friend");
  EXPECT_TRUE(TitleShows("Tumbrix - playing a friend online (you are Player #1)"));
  EXPECT_TRUE(TitleShows("Tumbrix - playing a friend online (you are Player #2)"));

  // Asked to end by the system, the friend's game leaves the room on its way out.
  ASSERT_TRUE(joiner->Signal(SIGTERM));
  EXPECT_TRUE(joiner->WaitForEnd()) << "the friend's game did not end";
  EXPECT_TRUE(TitleShows("Tumbrix - your friend has left; the game goes on on this device"));

  // The close box acts as Esc: the creator's game ends too, and the room with it.
  ASSERT_TRUE(SendCloseRequest(
      FindWindow("Tumbrix - your friend has left; the game goes on on this device")));
  const std::optional<int> status = creator->WaitForEnd();
  ASSERT_TRUE(status) << "the creator's game did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(WaitFor([&] {
    return server.Log().find("ended: both players left") != std::string::npos;
  })) << server.Log();
  EXPECT_EQ(Output("creator.out"), out) << "one line on standard output: the link";
}

// A server that takes the connection and never answers: the game is still connecting.
TEST_F(FriendWindowTest, EndsAtOnceWhileConnecting) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor silent(
      io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  const std::string page =
      "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/";
  for (const int signal_number : {SIGTERM, 0}) {
    std::unique_ptr<ChildProcess> game = Launch("--play-friend=" + page, "connecting");
    ASSERT_TRUE(TitleShows("Tumbrix - connecting to the server"));
    if (signal_number != 0) {
      ASSERT_TRUE(game->Signal(signal_number));
    } else {
      ASSERT_TRUE(SendCloseRequest(FindWindow("Tumbrix - connecting to the server")));
    }
    EXPECT_TRUE(game->WaitForEnd()) << "the game did not end while connecting";
    EXPECT_EQ(Output("connecting.out"), "");
  }
}

}  // namespace
}  // namespace tumbrix::testing
