/*
 * Converts sprite pictures between text with one hexadecimal digit per pixel and planar records of
 * 16-bit words. File text passes through ReadPicture to ParsePicture, and the resulting Picture
 * feeds EncodeSprite; DecodeSprite rebuilds a Picture from a record. The encoder and decoder share
 * no state, only the record layout, so a change to plane, bit or byte order must be made in both.
 */
#include "sprite_picture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tumbrix::sprites {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rounds up to whole bytes: a width of 10 takes 2 bytes per plane, leaving 6 padding bits.
int BytesPerPlaneRow(int width) { return (width + 7) / 8; }

}  // namespace

Picture ParsePicture(std::string_view text) {
  Picture picture;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(start, end - start);
    // ReadPicture opens files in binary mode, so CRLF endings can reach this point.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    start = end + 1;
    if (row.empty()) continue;
    // The first non-empty row fixes the width that later rows must match.
    if (picture.height == 0) picture.width = static_cast<int>(row.size());
    if (static_cast<int>(row.size()) != picture.width) {
      throw std::runtime_error("picture rows differ in length");
    }
    for (char c : row) {
      const int colour = HexDigit(c);
      if (colour < 0) throw std::runtime_error("picture holds a non-hexadecimal digit");
      picture.colours.push_back(static_cast<std::uint8_t>(colour));
    }
    ++picture.height;
  }
  if (picture.height == 0) throw std::runtime_error("empty picture");
  return picture;
}

Picture ReadPicture(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return ParsePicture(text.str());
}

std::vector<std::int16_t> EncodeSprite(const Picture& picture) {
  const int block = BytesPerPlaneRow(picture.width);
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < picture.height; ++y) {
    for (int plane = 3; plane >= 0; --plane) {
      for (int b = 0; b < block; ++b) {
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = 8 * b + bit;
          // Padding bits past the right edge stay zero. Colour 5 sets a bit in planes 2 and 0,
          // with the leftmost pixel in bit 7.
          if (x < picture.width && (picture.At(x, y) >> plane & 1) != 0) {
            byte = static_cast<std::uint8_t>(byte | (0x80 >> bit));
          }
        }
        bytes.push_back(byte);
      }
    }
  }
  std::vector<std::int16_t> record = {static_cast<std::int16_t>(picture.width),
                                      static_cast<std::int16_t>(picture.height)};
  // Four planes per row keep the byte count even, so i + 1 stays in range. Bytes 0x34, 0x12 become
  // 0x1234.
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto word = static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8);
    record.push_back(static_cast<std::int16_t>(word));
  }
  return record;
}

Picture DecodeSprite(std::span<const std::int16_t> record) {
  Picture picture;
  picture.width = record[0];
  picture.height = record[1];
  picture.colours.assign(static_cast<std::size_t>(picture.width * picture.height), 0);
  const int block = BytesPerPlaneRow(picture.width);
  auto byte_at = [&](int index) {
    // The unsigned cast stops a negative word from sign-extending into the high byte.
    const auto word = static_cast<std::uint16_t>(record[static_cast<std::size_t>(2 + index / 2)]);
    return index % 2 == 0 ? word & 0xFF : word >> 8;
  };
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      int colour = 0;
      for (int plane = 3; plane >= 0; --plane) {
        // At width 10, pixel (9, 1) in plane 2 gives (4 + 1) * 2 + 1 = 11, the high byte of
        // record[7], bit 6.
        const int index = (4 * y + (3 - plane)) * block + x / 8;
        if ((byte_at(index) >> (7 - x % 8) & 1) != 0) colour |= 1 << plane;
      }
      picture.colours[static_cast<std::size_t>(y * picture.width + x)] =
          static_cast<std::uint8_t>(colour);
    }
  }
  return picture;
}

}  // namespace tumbrix::sprites
