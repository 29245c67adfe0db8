// The full-screen picture file: raw plane data of every framebuffer row (the unseen ones below
// the screen included) in five blocks, the upper rows of planes 0 to 3 and then the lower rows
// of each plane in turn.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/screen.h"

namespace tumbrix {

inline constexpr char kPictureFileName[] = "TUMBRIX!.DAT";
inline constexpr int kPictureBlocks = 5;
// Rows 0 to 399 of one plane.
inline constexpr int kPictureBlockBytes = 32000;
// Rows 400 to 499 of one plane, a quarter of the fifth block.
inline constexpr int kPictureLowerPartBytes = platform::kPlaneBytes - kPictureBlockBytes;
inline constexpr int kPictureFileBytes = kPictureBlocks * kPictureBlockBytes;
static_assert(4 * kPictureLowerPartBytes == kPictureBlockBytes);

// Reads the whole file first, then writes the four planes with the display blanked, so the
// picture appears at once. A short file writes only what it holds. Returns an error message
// when the file cannot be read, having changed nothing on the screen.
std::optional<std::string> LoadBackgroundPicture(platform::Screen& screen,
                                                 platform::FileReader& file);
// The same from a path; also an error message when the file cannot be opened.
std::optional<std::string> LoadBackgroundPicture(platform::Screen& screen, const std::string& path);

}  // namespace tumbrix
