// The full-screen picture file: raw plane data, five blocks of 32000 bytes.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/screen.h"

namespace tumbrix {

inline constexpr char kPictureFileName[] = "TUMBRIX!.DAT";
inline constexpr int kPictureBlockBytes = 32000;
inline constexpr int kPictureBlocks = 5;

// Reads the whole file first, then writes the four planes with the display blanked, so the
// picture appears at once. A short file writes only what it holds. Returns an error message
// when the file cannot be read, having changed nothing on the screen.
std::optional<std::string> LoadBackgroundPicture(platform::Screen& screen,
                                                 platform::FileReader& file);
// The same from a path; also an error message when the file cannot be opened.
std::optional<std::string> LoadBackgroundPicture(platform::Screen& screen, const std::string& path);

}  // namespace tumbrix
