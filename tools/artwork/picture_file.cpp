#include "picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/files.h"
#include "platform/screen.h"

namespace tumbrix::artwork {

namespace {

using platform::kFramebufferRows;
using platform::kPlaneBytesPerRow;
using platform::kScreenWidth;

// Where the byte at `plane_offset` of `plane` lies in the file.
std::size_t FileOffset(int plane, int plane_offset) {
  if (plane_offset < kPictureBlockBytes) {
    return static_cast<std::size_t>(kPictureBlockBytes * plane + plane_offset);
  }
  return static_cast<std::size_t>(4 * kPictureBlockBytes + kPictureLowerPartBytes * plane +
                                  (plane_offset - kPictureBlockBytes));
}

}  // namespace

std::vector<std::uint8_t> EncodePictureFile(std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> bytes(kPictureFileBytes, 0);
  for (int y = 0; y < kFramebufferRows; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int colour = pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
      const int plane_offset = kPlaneBytesPerRow * y + x / 8;
      for (int plane = 0; plane < 4; ++plane) {
        if ((colour >> plane & 1) != 0) {
          bytes[FileOffset(plane, plane_offset)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  return bytes;
}

std::vector<std::uint8_t> DecodePictureFile(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kScreenWidth * kFramebufferRows), 0);
  for (int y = 0; y < kFramebufferRows; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int plane_offset = kPlaneBytesPerRow * y + x / 8;
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        const std::size_t offset = FileOffset(plane, plane_offset);
        if (offset < bytes.size() && (bytes[offset] >> (7 - x % 8) & 1) != 0) {
          colour |= 1 << plane;
        }
      }
      pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>(colour);
    }
  }
  return pixels;
}

std::vector<std::uint8_t> ReadPictureFile(const std::string& path) {
  std::string error;
  platform::OpenFailure failure{};
  std::optional<platform::FileReader> file = platform::FileReader::Open(path, failure, error);
  if (!file) throw std::runtime_error(path + ": " + error);
  // As the game does: the five blocks and nothing after them.
  std::vector<std::uint8_t> bytes(kPictureFileBytes);
  const std::optional<std::size_t> delivered = file->ReadBlock(bytes, error);
  if (!delivered) throw std::runtime_error(path + ": " + error);
  // Cut to what was delivered, so the caller can tell a short file by its size.
  bytes.resize(*delivered);
  return bytes;
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // A hidden name beside the target, in the same file system so that the rename is atomic.
  int descriptor = -1;
  std::string temporary;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    name.append(".").append(std::to_string(getpid())).append(".");
    name.append(std::to_string(attempt)).append(".tmp");
    temporary = (folder / name).string();
    // Created as any new file would be (0666 less the umask), never over an existing one.
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another attempt; other errors would meet the next name
    // too.
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  // Takes the error number by value, because close and unlink may change errno before the message
  // is built.
  const auto fail = [&](int error_number) {
    close(descriptor);
    unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(error_number));
  };
  std::size_t written = 0;
  // A single write may accept only part of the data, so the loop continues from the count so far.
  // A result of zero is treated as a full disk, which keeps the loop from spinning.
  while (written < bytes.size()) {
    const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) fail(count < 0 ? errno : ENOSPC);
    written += static_cast<std::size_t>(count);
  }
  // On the disk before it takes the target's name, so that a crash leaves one or the other.
  if (fsync(descriptor) != 0) fail(errno);
  // Cleans up without fail, which would close the descriptor a second time.
  if (close(descriptor) != 0) {
    const int error_number = errno;
    unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(error_number));
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error_number = errno;
    unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(error_number));
  }
}

}  // namespace tumbrix::artwork
