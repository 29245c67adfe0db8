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

// Both throw std::runtime_error with the reason when they cannot.
// A picture file's bytes, as many as a picture holds: only a regular file is read, and what
// follows the five blocks is left unread, as the game leaves it.
std::vector<std::uint8_t> ReadPictureFile(const std::string& path);
// Writes a temporary file beside `path` and renames it over `path` only once it is complete, so
// that a failed write leaves what stood there before.
void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tumbrix::artwork
