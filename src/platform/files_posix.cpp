// Opening and reading the picture file on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os.h"

namespace tumbrix::platform::os {

namespace {

// Errors of an open that mean the name holds no file to read, as the search would have found.
bool MeansNotFound(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR || error_number == ELOOP ||
         error_number == ENXIO;  // a socket, or a device with nothing behind it
}

}  // namespace

int OpenRegularFile(const std::string& path, OpenFailure& failure, std::string& error) {
  // Without O_NONBLOCK a FIFO put under the name after the search would hold the open until a
  // writer came; with it every kind of file opens at once, and only a regular one is kept.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    const int open_errno = errno;
    failure = MeansNotFound(open_errno) ? OpenFailure::NotFound : OpenFailure::CannotOpen;
    error = std::string("cannot open: ") + std::strerror(open_errno);
    return -1;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    failure = OpenFailure::NotFound;
    error = "not a regular file";
    return -1;
  }
  // Reads of a regular file never wait anyway; the flag goes so that they behave as plain reads.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  return descriptor;
}

std::ptrdiff_t ReadSome(int descriptor, std::uint8_t* data, std::size_t size, std::string& error) {
  while (true) {
    const ssize_t count = read(descriptor, data, size);
    if (count >= 0) return count;
    if (errno == EINTR) continue;
    error = std::string("read error: ") + std::strerror(errno);
    return -1;
  }
}

void CloseFile(int descriptor) { close(descriptor); }

}  // namespace tumbrix::platform::os
