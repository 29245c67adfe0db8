#include "png_conversion.h"

#include <algorithm>
#include <stdexcept>

#include "picture_file.h"
#include "platform/png_file.h"

namespace tumbrix::artwork {

void PictureFileToPng(const std::string& picture_path, const std::string& png_path) {
  const auto pixels = DecodePictureFile(ReadWholeFile(picture_path));
  const auto visible =
      std::span(pixels).first(static_cast<std::size_t>(kPictureWidth * kVisibleRows));
  std::string error;
  if (!platform::WriteIndexedPng(png_path, kPictureWidth, kVisibleRows, visible, error)) {
    throw std::runtime_error(error);
  }
}

void PngToPictureFile(const std::string& png_path, const std::string& picture_path) {
  std::string error;
  const auto image = platform::ReadIndexedPng(png_path, error);
  if (!image) throw std::runtime_error(error);
  if (image->width != kPictureWidth ||
      (image->height != kVisibleRows && image->height != kPictureRows)) {
    throw std::runtime_error(png_path + ": a picture is 640 x 480 pixels");
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPictureWidth * kPictureRows), 0);
  std::copy(image->pixels.begin(), image->pixels.end(), pixels.begin());
  WriteWholeFile(picture_path, EncodePictureFile(pixels));
}

}  // namespace tumbrix::artwork
