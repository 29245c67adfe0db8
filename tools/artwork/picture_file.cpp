#include "picture_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tumbrix::artwork {

namespace {

constexpr int kPlaneBytesPerRow = kPictureWidth / 8;
constexpr int kUpperBlockBytes = 32000;  // rows 0-399 of one plane
constexpr int kLowerPartBytes = 8000;    // rows 400-499 of one plane, in the fifth block

// Where the byte at `plane_offset` of `plane` lies in the file.
std::size_t FileOffset(int plane, int plane_offset) {
  if (plane_offset < kUpperBlockBytes) {
    return static_cast<std::size_t>(kUpperBlockBytes * plane + plane_offset);
  }
  return static_cast<std::size_t>(4 * kUpperBlockBytes + kLowerPartBytes * plane +
                                  (plane_offset - kUpperBlockBytes));
}

}  // namespace

std::vector<std::uint8_t> EncodePictureFile(std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> bytes(kPictureFileBytes, 0);
  for (int y = 0; y < kPictureRows; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const int colour = pixels[static_cast<std::size_t>(y * kPictureWidth + x)];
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
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPictureWidth * kPictureRows), 0);
  for (int y = 0; y < kPictureRows; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const int plane_offset = kPlaneBytesPerRow * y + x / 8;
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        const std::size_t offset = FileOffset(plane, plane_offset);
        if (offset < bytes.size() && (bytes[offset] >> (7 - x % 8) & 1) != 0) {
          colour |= 1 << plane;
        }
      }
      pixels[static_cast<std::size_t>(y * kPictureWidth + x)] = static_cast<std::uint8_t>(colour);
    }
  }
  return pixels;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace tumbrix::artwork
