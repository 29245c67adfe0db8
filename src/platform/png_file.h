// Indexed pictures in the 16-colour palette, saved to and read from PNG files.
#pragma once

#include <cstdint>
#include <functional>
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

// The same PNG in memory; nullopt with `error` set when it cannot be made.
std::optional<std::vector<std::uint8_t>> EncodeIndexedPng(int width, int height,
                                                          std::span<const std::uint8_t> pixels,
                                                          std::string& error);

// Asked with the size a PNG states, before any of its pixels is decoded: the reason to refuse
// that size, or nothing to go on.
using PngSizeCheck = std::function<std::optional<std::string>(int width, int height)>;

// Reads a PNG of up to 8 bits a sample, of any colour type, and maps every pixel to the
// palette entry of exactly its stored colour (gamma and colour space chunks are ignored);
// nullopt with `error` set when the file cannot be read, has 16-bit samples, `check_size`
// refuses its size, or a pixel has another colour. Only a regular file is read, and its open
// never waits.
std::optional<IndexedImage> ReadIndexedPng(const std::string& path, std::string& error,
                                           const PngSizeCheck& check_size = {});

}  // namespace tumbrix::platform
