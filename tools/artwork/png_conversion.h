// A picture file as a PNG of its 640 x 480 visible pixels, and back.
#pragma once

#include <string>

namespace tumbrix::artwork {

// Both throw std::runtime_error with the reason when they cannot convert.
void PictureFileToPng(const std::string& picture_path, const std::string& png_path);
// The PNG must be 640 x 480 (or 640 x 500) in the 16 screen colours; rows it does not bring
// are written as colour 0. Any other size is refused from the PNG's header. Both write their
// output whole or not at all.
void PngToPictureFile(const std::string& png_path, const std::string& picture_path);

}  // namespace tumbrix::artwork
