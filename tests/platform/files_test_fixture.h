// A scratch directory made current for each test of the picture file's search and reads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace tumbrix::platform {

namespace fs = std::filesystem;

// Gives each test its own directory under the system's temporary one, makes it current, and
// afterwards restores the old one and deletes it with its contents.
class FileReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::string name = "files_test_" + std::to_string(getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterized test's name holds a slash, as in "ReportsNotFoundWithItsReason/Missing",
    // which would otherwise split the path into nested directories.
    std::replace(name.begin(), name.end(), '/', '_');
    directory_ = fs::temp_directory_path() / name;
    fs::create_directories(directory_);
    fs::current_path(directory_);
  }
  void TearDown() override {
    // Leave first: some systems refuse to delete the current directory.
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }
  static void WriteFile(const std::string& name, std::size_t size) {
    std::ofstream out(name, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 31 % 251));
  }
  fs::path previous_, directory_;
};

}  // namespace tumbrix::platform
