// Indexed pictures in the 16-colour palette, saved to and read from PNG files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tumbrix::platform {

// Colour indices 0-15, row by row.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Writes `pixels` (width x height colour indices) as a palette PNG of the 16 colours.
// False with `error` set when the file cannot be written.
bool WriteIndexedPng(const std::string& path, int width, int height,
                     std::span<const std::uint8_t> pixels, std::string& error);

// Reads a PNG of any kind and maps every pixel to the palette entry of exactly its colour;
// nullopt with `error` set when the file cannot be read or a pixel has another colour.
std::optional<IndexedImage> ReadIndexedPng(const std::string& path, std::string& error);

}  // namespace tumbrix::platform
