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

#include "picture_on_screen.h"
#include "shell/background_picture.h"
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

// Starts `arguments` in `folder` with the environment changes given, its standard output and
// error to the files named.
pid_t Start(const std::vector<std::string>& arguments, const fs::path& folder,
            const std::vector<std::pair<std::string, std::string>>& environment,
            const fs::path& output, const fs::path& errors) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (::chdir(folder.c_str()) != 0) ::_exit(126);
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tumbrix_wayland_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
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
    compositor_ = Start(
        {"weston", "--no-config", "--backend=headless-backend.so", "--use-pixman", "--width=800",
         "--height=600", "--idle-time=0", std::string("--socket=") + kSocketName,
         "--shell=kiosk-shell.so", "--modules=" TUMBRIX_WESTON_SEAT_MODULE, "--debug"},
        folder_, Environment(), folder_ / "weston.out", folder_ / "weston.err");
    ASSERT_GT(compositor_, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(runtime_ / kSocketName); }))
        << "weston did not start:\n"
        << FileText(folder_ / "weston.err");
  }

  void TearDown() override {
    for (pid_t child : {game_, compositor_}) {
      if (child <= 0) continue;
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    if (!folder_.empty()) fs::remove_all(folder_);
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
    const pid_t shooter = Start({"weston-screenshooter"}, shots_, Environment(),
                                folder_ / "shooter.out", folder_ / "shooter.err");
    int status = 0;
    if (shooter <= 0 || ::waitpid(shooter, &status, 0) != shooter || status != 0) return {};
    for (const auto& entry : fs::directory_iterator(shots_)) {
      if (entry.path().extension() == ".png") return testing::ReadScreenPng(entry.path());
    }
    return {};
  }

  fs::path folder_, runtime_, play_, shots_;
  platform::Screen picture_;
  pid_t compositor_ = -1;
  pid_t game_ = -1;
};

TEST_F(WaylandTest, ShowsThePictureAndEndsCleanlyOnSigterm) {
  game_ =
      Start({TUMBRIX_GAME_PATH}, play_, Environment(), folder_ / "game.out", folder_ / "game.err");
  ASSERT_GT(game_, 0);
  std::optional<testing::PictureMatch> shown;
  const bool appeared = WaitFor([&] {
    if (::waitpid(game_, nullptr, WNOHANG) == game_) {
      game_ = -1;
      return true;  // ended early: reported below
    }
    shown = testing::FindPicture(Screenshot(), picture_, 0.99);
    return shown.has_value();
  });
  ASSERT_GT(game_, 0) << "the game ended by itself; it said:\n"
                      << FileText(folder_ / "game.out") << FileText(folder_ / "game.err");
  ASSERT_TRUE(appeared && shown) << "no window with the picture in weston's screenshots; the "
                                    "screenshooter said:\n"
                                 << FileText(folder_ / "shooter.err");

  ASSERT_EQ(::kill(game_, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return ::waitpid(game_, &status, WNOHANG) == game_; }))
      << "the game did not end on SIGTERM";
  game_ = -1;
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileText(folder_ / "game.err"), "");
}

// A session whose compositor is gone, and no X display: the game says it has no pointer and
// ends with status 1, whether SDL picks its driver or is told to use Wayland.
TEST_F(WaylandTest, EndsWithAClearMessageWhenTheCompositorCannotBeReached) {
  for (const std::string video_driver : {"", "wayland"}) {
    SCOPED_TRACE("SDL_VIDEODRIVER=" + video_driver);
    game_ = Start({TUMBRIX_GAME_PATH}, play_, Environment("no-such-compositor", video_driver),
                  folder_ / "game.out", folder_ / "game.err");
    ASSERT_GT(game_, 0);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return ::waitpid(game_, &status, WNOHANG) == game_; }))
        << "the game hangs without a compositor";
    game_ = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(FileText(folder_ / "game.out"), "Critical Error:\nNo Mouse Driver Detected.\n");
  }
}

}  // namespace
}  // namespace tumbrix
