// The background picture file (its layout is the game's, in shell/background_picture.h) to and
// from the colour indices of its 640 x 500 pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/background_picture.h"

namespace tumbrix::artwork {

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
