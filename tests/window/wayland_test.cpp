// The built game under a Wayland compositor: weston with its headless backend (and a seat, which
// SDL's Wayland driver needs), the game on SDL_VIDEODRIVER=wayland with no X display at all. Its
// window must show the picture in weston's screenshots, and SIGTERM must end it with status 0
// and nothing on standard error. Without a compositor to reach it ends at once, with status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "shell/background_picture.h"
#include "support/child_process.h"
#include "support/picture_on_screen.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix {
namespace {

namespace fs = std::filesystem;
using testing::WaitFor;

constexpr char kSocketName[] = "tumbrix-test";

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = folder_ / "runtime";
    play_ = folder_ / "play";
    shots_ = folder_ / "shots";
    fs::create_directories(play_);
    fs::create_directories(shots_);
    // Wayland clients insist on a runtime folder of their own user, closed to others.
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    fs::copy_file(TUMBRIX_PICTURE_PATH, play_ / "TUMBRIX!.DAT");
    picture_.OpenGraphicsScreen();
    ASSERT_FALSE(LoadBackgroundPicture(picture_, TUMBRIX_PICTURE_PATH).has_value());

    // --debug lets weston-screenshooter take its shots; --use-pixman gives them content.
    compositor_.emplace(Program(
        {"weston", "--no-config", "--backend=headless-backend.so", "--use-pixman", "--width=800",
         "--height=600", "--idle-time=0", std::string("--socket=") + kSocketName,
         "--shell=kiosk-shell.so", "--modules=" TUMBRIX_WESTON_SEAT_MODULE, "--debug"},
        folder_.path(), Environment(), "weston"));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(runtime_ / kSocketName); }))
        << "weston did not start:\n"
        << FileText(folder_ / "weston.err");
  }

  void TearDown() override {
    game_.reset();  // before the compositor it draws on
    compositor_.reset();
  }

  // Starts `arguments` in `folder`, its standard output and error to files named after
  // `output_name` in the scratch folder.
  std::function<int()> Program(std::vector<std::string> arguments, const fs::path& folder,
                               std::vector<std::pair<std::string, std::string>> environment,
                               const std::string& output_name) const {
    testing::Launch launch;
    launch.arguments = std::move(arguments);
    launch.folder = folder.string();
    launch.environment = std::move(environment);
    launch.output_file = (folder_ / (output_name + ".out")).string();
    launch.error_file = (folder_ / (output_name + ".err")).string();
    return testing::Program(std::move(launch));
  }

  // A Wayland session without X11; an empty value leaves the variable out.
  std::vector<std::pair<std::string, std::string>> Environment(
      const std::string& wayland_display = kSocketName,
      const std::string& video_driver = "wayland") const {
    return {{"XDG_RUNTIME_DIR", runtime_.string()},
            {"WAYLAND_DISPLAY", wayland_display},
            {"DISPLAY", ""},
            {"SDL_VIDEODRIVER", video_driver},
            {"SDL_AUDIODRIVER", "dummy"}};
  }

  // A fresh screenshot of the compositor's output, through weston's screenshooter.
  testing::ScreenImage Screenshot() {
    for (const auto& entry : fs::directory_iterator(shots_)) fs::remove(entry.path());
    testing::ChildProcess shooter(
        Program({"weston-screenshooter"}, shots_, Environment(), "shooter"));
    if (shooter.WaitForEnd() != 0) return {};
    for (const auto& entry : fs::directory_iterator(shots_)) {
      if (entry.path().extension() == ".png") return testing::ReadScreenPng(entry.path());
    }
    return {};
  }

  testing::ScratchFolder folder_;
  fs::path runtime_, play_, shots_;
  platform::Screen picture_;
  std::optional<testing::ChildProcess> compositor_;
  std::optional<testing::ChildProcess> game_;
};

TEST_F(WaylandTest, ShowsThePictureAndEndsCleanlyOnSigterm) {
  game_.emplace(Program({TUMBRIX_GAME_PATH}, play_, Environment(), "game"));
  std::optional<testing::PictureMatch> shown;
  const bool appeared = WaitFor([&] {
    if (game_->EndStatus()) return true;  // ended early: reported below
    shown = testing::FindPicture(Screenshot(), picture_, 0.99);
    return shown.has_value();
  });
  ASSERT_FALSE(game_->EndStatus())
      << "the game ended by itself; it said:\n"
      << FileText(folder_ / "game.out") << FileText(folder_ / "game.err");
  ASSERT_TRUE(appeared && shown) << "no window with the picture in weston's screenshots; the "
                                    "screenshooter said:\n"
                                 << FileText(folder_ / "shooter.err");

  ASSERT_TRUE(game_->Signal(SIGTERM));
  const std::optional<int> status = game_->WaitForEnd();
  ASSERT_TRUE(status.has_value()) << "the game did not end on SIGTERM";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(FileText(folder_ / "game.err"), "");
}

// A session whose compositor is gone, and no X display: the game says it has no pointer and
// ends with status 1, whether SDL picks its driver or is told to use Wayland.
TEST_F(WaylandTest, EndsWithAClearMessageWhenTheCompositorCannotBeReached) {
  for (const std::string video_driver : {"", "wayland"}) {
    SCOPED_TRACE("SDL_VIDEODRIVER=" + video_driver);
    game_.emplace(Program({TUMBRIX_GAME_PATH}, play_,
                          Environment("no-such-compositor", video_driver), "game"));
    const std::optional<int> status = game_->WaitForEnd();
    ASSERT_TRUE(status.has_value()) << "the game hangs without a compositor";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_EQ(FileText(folder_ / "game.out"), "Critical Error:\nNo Mouse Driver Detected.\n");
  }
}

// No session at all, or a runtime folder that is no path: no compositor can even be named. The
// game's own two lines are all that is said, whatever SDL tries on its way, with status 1.
TEST(NoSessionTest, SaysOnlyTheGamesOwnLines) {
  testing::ScratchFolder folder;
  fs::copy_file(TUMBRIX_PICTURE_PATH, folder / "TUMBRIX!.DAT");
  for (const std::string runtime_folder : {"", "runtime"}) {
    SCOPED_TRACE("XDG_RUNTIME_DIR=" + runtime_folder);
    testing::Launch launch;
    launch.arguments = {TUMBRIX_GAME_PATH};
    launch.folder = folder.path().string();
    launch.environment = {{"DISPLAY", ""},
                          {"WAYLAND_DISPLAY", ""},
                          {"WAYLAND_SOCKET", ""},
                          {"XDG_RUNTIME_DIR", runtime_folder},
                          {"SDL_VIDEODRIVER", ""}};
    launch.output_file = (folder / "game.out").string();
    launch.error_file = (folder / "game.err").string();
    testing::ChildProcess game(testing::Program(std::move(launch)));
    const std::optional<int> status = game.WaitForEnd();
    ASSERT_TRUE(status.has_value()) << "the game hangs without a session";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_EQ(FileText(folder / "game.out"), "Critical Error:\nNo Mouse Driver Detected.\n");
    EXPECT_EQ(FileText(folder / "game.err"), "");
  }
}

}  // namespace
}  // namespace tumbrix
