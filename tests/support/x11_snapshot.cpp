/*
 * Runs xwd on the root window, reads its dump from a temporary file and unpacks it into plain
 * 0xRRGGBB pixels. The header gives the size, byte order, row length and colour masks, and the
 * pixel loop applies them to each pixel. Bytes are read through at(), so a dump shorter than its
 * header promises throws instead of reading past the end.
 */
#include "support/x11_snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tumbrix::testing {

namespace {

// The first byte is widened before its shift by 24, which could overflow an int.
std::uint32_t BigEndian32(const std::vector<std::uint8_t>& data, std::size_t at) {
  return static_cast<std::uint32_t>(data.at(at)) << 24 | data.at(at + 1) << 16 |
         data.at(at + 2) << 8 | data.at(at + 3);
}

}  // namespace

Snapshot TakeSnapshot() {
  // The process id keeps test processes that run at the same time from sharing a file.
  std::string path =
      (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_root.xwd"))
          .string();
  const int status = std::system(("xwd -root -silent > " + path).c_str());
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
  // Removed before the check below, so a failed read leaves no file behind.
  std::filesystem::remove(path);
  // Callers index the picture: a display that cannot be read ends the test here, clearly.
  if (status != 0 || data.size() < 100)
    throw std::runtime_error("xwd could not read the display (status " + std::to_string(status) +
                             ", " + std::to_string(data.size()) + " bytes)");
  Snapshot snapshot;
  // The header's fields are big-endian 32-bit words.
  auto field = [&](int index) { return BigEndian32(data, 4 * static_cast<std::size_t>(index)); };
  std::uint32_t header_size = field(0), byte_order = field(7), bits_per_pixel = field(11),
                bytes_per_line = field(12), red_mask = field(14), green_mask = field(15),
                blue_mask = field(16), colour_count = field(19);
  EXPECT_TRUE(bits_per_pixel == 24 || bits_per_pixel == 32) << "run the display at 24 bits";
  const std::size_t pixel_bytes = bits_per_pixel / 8;
  snapshot.width = static_cast<int>(field(4));
  snapshot.height = static_cast<int>(field(5));
  // Pixels follow the header and a colour table of 12 bytes an entry: a 107-byte header with 256
  // entries puts them at 107 + 3072 = 3179.
  std::size_t image = header_size + 12 * static_cast<std::size_t>(colour_count);
  auto channel = [](std::uint32_t value, std::uint32_t mask) {
    // Moves the mask down to bit 0: value 0x123456 with mask 0xFF0000 gives 0x12. An empty mask
    // ends the loop at once and gives 0.
    while (mask && !(mask & 1)) {
      mask >>= 1;
      value >>= 1;
    }
    return value & mask;
  };
  for (int y = 0; y < snapshot.height; ++y)
    for (int x = 0; x < snapshot.width; ++x) {
      // Rows may be padded, so the step between them is bytes_per_line, not the width times the
      // pixel size.
      std::size_t at = image + static_cast<std::size_t>(y) * bytes_per_line +
                       pixel_bytes * static_cast<std::size_t>(x);
      std::uint32_t value = 0;
      for (std::size_t b = 0; b < pixel_bytes; ++b) {
        std::uint32_t byte = data.at(at + b);
        // Order 0 means lowest byte first: the bytes 56 34 12 00 give 0x00123456.
        value |= byte_order == 0 ? byte << (8 * b) : byte << (8 * (pixel_bytes - 1 - b));
      }
      snapshot.pixels.push_back(channel(value, red_mask) << 16 | channel(value, green_mask) << 8 |
                                channel(value, blue_mask));
    }
  return snapshot;
}

}  // namespace tumbrix::testing
