// The picture file's search and its block reads, on POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/platform.h"

namespace tumbrix::platform {

std::optional<std::string> FindRegularFile(std::string_view name) {
  DIR* directory = opendir(".");
  if (directory == nullptr) return std::nullopt;
  std::string wanted(name);
  std::vector<std::string> matches;
  while (dirent* entry = readdir(directory)) {
    if (strcasecmp(entry->d_name, wanted.c_str()) != 0) continue;
    struct stat status;
    // stat follows links: a link to a regular file counts, a directory never does.
    if (stat(entry->d_name, &status) == 0 && S_ISREG(status.st_mode))
      matches.emplace_back(entry->d_name);
  }
  closedir(directory);
  if (matches.empty()) return std::nullopt;
  // Several names differing only in case: the exact one, else the first in order.
  if (std::find(matches.begin(), matches.end(), wanted) != matches.end()) return wanted;
  return *std::min_element(matches.begin(), matches.end());
}

std::optional<FileReader> FileReader::Open(const std::string& path, std::string& error) {
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return std::nullopt;
  }
  return FileReader(descriptor);
}

FileReader::FileReader(FileReader&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FileReader::~FileReader() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::optional<std::size_t> FileReader::ReadBlock(std::span<std::uint8_t> block,
                                                 std::string& error) {
  if (descriptor_ < 0) {
    error = "read from a closed file";
    return std::nullopt;
  }
  std::size_t filled = 0;
  while (filled < block.size()) {
    ssize_t count = read(descriptor_, block.data() + filled, block.size() - filled);
    if (count == 0) break;  // the end of the file
    if (count < 0) {
      if (errno == EINTR) continue;
      error = std::string("read error: ") + std::strerror(errno);
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(count);
  }
  return filled;
}

}  // namespace tumbrix::platform
