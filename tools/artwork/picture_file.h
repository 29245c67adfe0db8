// The background picture file: raw plane data of the 640 x 500 screen in five blocks, the
// upper 400 rows of planes 0 to 3 and then the lower 100 rows of each plane in turn.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tumbrix::artwork {

inline constexpr int kPictureFileBytes = 160000;
inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureRows = 500;  // rows 480-499 are never shown
inline constexpr int kVisibleRows = 480;

// 640 x 500 colour indices, row by row, to the file's bytes.
std::vector<std::uint8_t> EncodePictureFile(std::span<const std::uint8_t> pixels);
// The file's bytes to 640 x 500 colour indices; a short file leaves the rest colour 0.
std::vector<std::uint8_t> DecodePictureFile(std::span<const std::uint8_t> bytes);

// Whole-file reads and writes; both throw std::runtime_error when they cannot.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tumbrix::artwork
