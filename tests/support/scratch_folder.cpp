#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tumbrix::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::string name = "tumbrix";
  if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
    name += std::string("_") + test->test_suite_name() + "_" + test->name();
  // A parameterized test has slashes in its names, which would otherwise read as folders that do
  // not exist.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // Short enough that a socket a few folders down still fits a socket's path.
  name.resize(std::min<std::size_t>(name.size(), 48));
  // The suffix is added after the cut because mkdtemp needs the six X's at the end; it overwrites
  // them in place.
  std::string pattern = (fs::temp_directory_path() / (name + "_XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a scratch folder like " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!previous_.empty()) fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

void ScratchFolder::Enter() {
  // A second call keeps the folder recorded first, not the scratch folder itself.
  if (previous_.empty()) previous_ = fs::current_path();
  fs::current_path(path_);
}

void ScratchFolder::WriteFile(const std::string& name,
                              const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ScratchFolder::ReadFile(const std::string& name) const {
  return ReadWholeFile(path_ / name);
}

}  // namespace tumbrix::testing
