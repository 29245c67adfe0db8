// The picture file's search and its block reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/platform.h"

namespace tumbrix::platform {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// DOS matched names without regard to case, and only ever in ASCII.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Errors of an open that mean the name holds no file to read, as the search would have found.
bool MeansNotFound(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR || error_number == ELOOP ||
         error_number == ENXIO;  // a socket, or a device with nothing behind it
}

}  // namespace

std::optional<std::string> FindRegularFile(std::string_view name) {
  namespace fs = std::filesystem;
  std::vector<std::string> matches;
  std::error_code listing_error;
  for (fs::directory_iterator entry(".", listing_error);
       !listing_error && entry != fs::directory_iterator(); entry.increment(listing_error)) {
    std::string entry_name = entry->path().filename().string();
    if (!SameNameIgnoringCase(entry_name, name)) continue;
    // Follows links: a link to a regular file counts, a directory or a dangling link never does.
    std::error_code status_error;
    if (entry->is_regular_file(status_error)) matches.push_back(std::move(entry_name));
  }
  if (matches.empty()) return std::nullopt;
  // Several names differing only in case: the exact one, else the first in order.
  if (std::find(matches.begin(), matches.end(), name) != matches.end()) return std::string(name);
  return *std::min_element(matches.begin(), matches.end());
}

std::optional<FileReader> FileReader::Open(const std::string& path, OpenFailure& failure,
                                           std::string& error) {
  // Without O_NONBLOCK a FIFO put under the name after the search would hold the open until a
  // writer came; with it every kind of file opens at once, and only a regular one is kept.
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    const int open_errno = errno;
    failure = MeansNotFound(open_errno) ? OpenFailure::NotFound : OpenFailure::CannotOpen;
    error = std::string("cannot open: ") + std::strerror(open_errno);
    return std::nullopt;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    failure = OpenFailure::NotFound;
    error = "not a regular file";
    return std::nullopt;
  }
  // Reads of a regular file never wait anyway; the flag goes so that they behave as plain reads.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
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
