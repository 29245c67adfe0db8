// Opening and reading the picture file on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/os.h"

namespace tumbrix::platform::os {

int OpenRegularFile(const std::string& path, OpenFailure& failure, std::string& error) {
  // Binary: in text mode the C library ends a read at the first 0x1A byte and turns CR LF into
  // LF, and the picture holds both. Windows has no FIFOs on disk: no open here can wait.
  const int descriptor = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor < 0) {
    const int open_errno = errno;
    std::error_code status_error;
    // A directory opens as "permission denied" here; the search would not have found it.
    const bool directory = std::filesystem::is_directory(path, status_error);
    failure = open_errno == ENOENT || directory ? OpenFailure::NotFound : OpenFailure::CannotOpen;
    error = std::string("cannot open: ") + std::strerror(open_errno);
    return -1;
  }
  struct _stat64 status;
  if (_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    _close(descriptor);
    failure = OpenFailure::NotFound;
    error = "not a regular file";
    return -1;
  }
  return descriptor;
}

std::ptrdiff_t ReadSome(int descriptor, std::uint8_t* data, std::size_t size, std::string& error) {
  const auto chunk = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
  const int count = _read(descriptor, data, chunk);
  if (count < 0) error = std::string("read error: ") + std::strerror(errno);
  return count;
}

void CloseFile(int descriptor) { _close(descriptor); }

}  // namespace tumbrix::platform::os
