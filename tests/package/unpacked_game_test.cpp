// The game as unpacked from its Debian package, started through its own launcher on a virtual
// X display: from a folder without a picture it plays the packaged one, from a folder with a
// picture of its own (any letter case) it plays that; Esc ends it with status 0. And the
// packaged icons: each size shows the stone on a transparent ground.
//
// TUMBRIX_UNPACKED_ROOT names the folder the package was unpacked into (dpkg-deb -x).
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "shell/background_picture.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/picture_on_screen.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix {
namespace {

namespace fs = std::filesystem;
using testing::Output;
using testing::WaitFor;

struct FolderCase {
  const char* name;
  // The picture file's name in the folder the launcher is started from; empty for none.
  const char* own_picture_name;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class UnpackedGameTest : public ::testing::TestWithParam<FolderCase> {
 protected:
  void SetUp() override {
    const char* root = std::getenv("TUMBRIX_UNPACKED_ROOT");
    if (root == nullptr || std::getenv("DISPLAY") == nullptr)
      GTEST_FAIL() << "needs TUMBRIX_UNPACKED_ROOT and DISPLAY: run by the package check";
    root_ = root;
  }

  fs::path root_;
  testing::ScratchFolder folder_;
};

TEST_P(UnpackedGameTest, LauncherPlaysTheRightPictureAndEscEndsTheGame) {
  const fs::path packaged = root_ / "usr/share/games/tumbrix/TUMBRIX!.DAT";
  fs::path expected_file = packaged;
  if (*GetParam().own_picture_name != '\0') {
    // The packaged picture with every colour turned round: a picture like no other here.
    std::ifstream in(packaged, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty());
    for (char& byte : bytes) byte = static_cast<char>(~byte);
    expected_file = folder_ / GetParam().own_picture_name;
    std::ofstream(expected_file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
  }
  platform::Screen expected;
  expected.OpenGraphicsScreen();
  ASSERT_FALSE(LoadBackgroundPicture(expected, expected_file.string()).has_value());

  const fs::path launcher = root_ / "usr/games/tumbrix";
  testing::Launch launch;
  launch.arguments = {launcher.string()};
  launch.folder = folder_.path().string();
  launch.environment = {{"SDL_AUDIODRIVER", "dummy"}};
  testing::ChildProcess game(testing::Program(launch));
  std::string window;
  ASSERT_TRUE(WaitFor([&] {
    window = Output("xdotool search --name '^Tumbrix$' 2>/dev/null | head -n 1");
    return !window.empty();
  })) << "no game window";
  window.erase(window.find_last_not_of('\n') + 1);
  EXPECT_TRUE(WaitFor([&] {
    return testing::FindPicture(testing::ReadXDisplay(), expected, 0.99).has_value();
  })) << "the window does not show "
      << expected_file;

  int status = 0;
  ASSERT_TRUE(WaitFor([&] {
    if (const std::optional<int> end = game.EndStatus()) {
      status = *end;
      return true;
    }
    // Pressed and released through XTest with the pointer over the window: sent at the window
    // itself, the release is lost when the window goes at the press and the display holds the
    // key down. The window may be gone by now: the command's own failure does not matter.
    std::system(
        ("xdotool mousemove --window " + window + " 320 240 key Escape 2>/dev/null").c_str());
    return false;
  })) << "Esc did not end the game";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(StartingFolders, UnpackedGameTest,
                         ::testing::Values(FolderCase{"NoPicture", ""},
                                           FolderCase{"OwnPictureInLowerCase", "tumbrix!.dat"}),
                         testing::CaseName());

class PackagedIconTest : public ::testing::TestWithParam<int> {};

TEST_P(PackagedIconTest, ShowsTheStoneOnATransparentGround) {
  const char* root = std::getenv("TUMBRIX_UNPACKED_ROOT");
  if (root == nullptr) GTEST_FAIL() << "no TUMBRIX_UNPACKED_ROOT: run by the package check";
  const int size = GetParam();
  const fs::path icon = fs::path(root) / "usr/share/icons/hicolor" /
                        (std::to_string(size) + "x" + std::to_string(size)) / "apps/tumbrix.png";
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, icon.c_str())) << icon;
  png.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) << icon;
  ASSERT_EQ(png.width, static_cast<unsigned>(size));
  ASSERT_EQ(png.height, static_cast<unsigned>(size));
  auto pixel = [&](int x, int y) { return &rgba[static_cast<std::size_t>((y * size + x) * 4)]; };

  for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
    EXPECT_EQ(pixel(x, y)[3], 0) << "corner " << x << "," << y << " is not transparent";
  // The stone's middle: opaque, and of the stone's two reds, never the white around it.
  const std::uint8_t* middle = pixel(size / 2, size / 2);
  EXPECT_EQ(middle[3], 255);
  EXPECT_GE(middle[0], 0xAA);
  EXPECT_LE(middle[1], 0x55);
  EXPECT_LE(middle[2], 0x55);
  // The disc covers about half the square (a circle over five sixths of the side), counting
  // the soft edge of the small sizes by its alpha.
  double covered = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) covered += pixel(x, y)[3] / 255.0;
  EXPECT_NEAR(covered / (size * size), 0.5, 0.1);
}

INSTANTIATE_TEST_SUITE_P(HicolorSizes, PackagedIconTest,
                         ::testing::Values(16, 22, 24, 32, 48, 64, 128, 256),
                         [](const ::testing::TestParamInfo<int>& case_info) {
                           return std::to_string(case_info.param) + "Pixels";
                         });

}  // namespace
}  // namespace tumbrix
