// A fresh folder of the running test's own, removed with all it holds when the object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tumbrix::testing {

// The whole of a file, as bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

class ScratchFolder {
 public:
  // Under the system's temporary folder, named after the running test and made unique.
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Makes the folder the current one until the object goes.
  void Enter();
  void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::string ReadFile(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;  // empty unless entered
};

}  // namespace tumbrix::testing
