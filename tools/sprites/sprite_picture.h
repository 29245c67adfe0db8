// Sprite pictures as text (one hexadecimal colour digit per pixel, one line per row) and their
// planar sprite records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tumbrix::sprites {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> colours;  // row by row

  int At(int x, int y) const { return colours[static_cast<std::size_t>(y * width + x)]; }
  bool operator==(const Picture&) const = default;
};

// The picture file of each sprite, in the order of the number text.
inline constexpr std::array<std::string_view, 10> kPictureFiles = {
    "exit_label.txt", "new_label.txt", "stone0.txt",    "stone1.txt",       "stone2.txt",
    "stone3.txt",     "pit_strip.txt", "store_top.txt", "store_middle.txt", "store_bottom.txt"};

// Parses the text form; throws std::runtime_error on a ragged or non-hexadecimal picture.
Picture ParsePicture(std::string_view text);
// Reads and parses a picture file; throws std::runtime_error when it cannot.
Picture ReadPicture(const std::string& path);

// Word 0 width, word 1 height, then per row the plane 3, 2, 1, 0 blocks, low byte first.
std::vector<std::int16_t> EncodeSprite(const Picture& picture);
Picture DecodeSprite(std::span<const std::int16_t> record);

}  // namespace tumbrix::sprites
