// The picture file's search and block reads, in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/platform.h"

namespace tumbrix::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    directory_ = fs::temp_directory_path() /
                 ("files_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
    fs::current_path(directory_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }
  static void WriteFile(const std::string& name, std::size_t size) {
    std::ofstream out(name, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 31 % 251));
  }
  fs::path previous_, directory_;
};

TEST_F(FilesTest, SearchMatchesRegularFilesWithoutRegardToCase) {
  EXPECT_FALSE(FindRegularFile("TUMBRIX!.DAT"));
  fs::create_directory("tumbrix!.dat");
  EXPECT_FALSE(FindRegularFile("TUMBRIX!.DAT")) << "a directory never counts";
  fs::create_symlink("nowhere", "Tumbrix!.Dat");
  EXPECT_FALSE(FindRegularFile("TUMBRIX!.DAT")) << "nor does a dangling link";
  fs::remove("Tumbrix!.Dat");
  WriteFile("picture", 10);
  fs::create_symlink("picture", "Tumbrix!.Dat");
  EXPECT_EQ(FindRegularFile("TUMBRIX!.DAT"), "Tumbrix!.Dat") << "a link to a file counts";
  WriteFile("TUMBRIX!.DAT", 10);
  EXPECT_EQ(FindRegularFile("TUMBRIX!.DAT"), "TUMBRIX!.DAT") << "the exact name first";
  EXPECT_FALSE(FindRegularFile("TUMBRIX.DAT"));
}

TEST_F(FilesTest, ReadsComeInFullBlocksAndFewerBytesOnlyAtTheEnd) {
  WriteFile("data", 70000);
  std::string error;
  auto reader = FileReader::Open("data", error);
  ASSERT_TRUE(reader) << error;
  std::vector<std::uint8_t> block(32000), all;
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 4; ++i) {
    auto count = reader->ReadBlock(block, error);
    ASSERT_TRUE(count) << error;
    sizes.push_back(*count);
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*count));
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{32000, 32000, 6000, 0}));
  ASSERT_EQ(all.size(), 70000u);
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i * 31 % 251) << i;
}

TEST_F(FilesTest, OpenAndReadErrorsReachTheCaller) {
  std::string error;
  EXPECT_FALSE(FileReader::Open("missing", error));
  // The caller names the file; the error says what went wrong with it.
  EXPECT_EQ(error, "cannot open: No such file or directory");
  fs::create_directory("folder");
  error.clear();
  auto reader = FileReader::Open("folder", error);
  ASSERT_TRUE(reader) << "a directory opens for reading but cannot be read";
  std::vector<std::uint8_t> block(32000);
  EXPECT_FALSE(reader->ReadBlock(block, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tumbrix::platform
