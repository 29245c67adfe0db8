#include "png_conversion.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "picture_file.h"
#include "platform/png_file.h"

namespace tumbrix::artwork {

void PictureFileToPng(const std::string& picture_path, const std::string& png_path) {
  const auto pixels = DecodePictureFile(ReadPictureFile(picture_path));
  const auto visible = std::span(pixels).first(
      static_cast<std::size_t>(platform::kScreenWidth * platform::kScreenHeight));
  std::string error;
  const auto png =
      platform::EncodeIndexedPng(platform::kScreenWidth, platform::kScreenHeight, visible, error);
  if (!png) throw std::runtime_error(png_path + ": " + error);
  WriteWholeFile(png_path, *png);
}

void PngToPictureFile(const std::string& png_path, const std::string& picture_path) {
  std::string error;
  // Checked on the header alone: a stated size of any other picture is refused before a row
  // is decoded, however much memory it would ask for.
  const auto image = platform::ReadIndexedPng(
      png_path, error, [](int width, int height) -> std::optional<std::string> {
        if (width == platform::kScreenWidth &&
            (height == platform::kScreenHeight || height == platform::kFramebufferRows)) {
          return std::nullopt;
        }
        return std::to_string(width) + " x " + std::to_string(height) +
               " pixels; a picture is 640 x 480 pixels";
      });
  if (!image) throw std::runtime_error(error);
  std::vector<std::uint8_t> pixels(
      static_cast<std::size_t>(platform::kScreenWidth * platform::kFramebufferRows), 0);
  std::copy(image->pixels.begin(), image->pixels.end(), pixels.begin());
  WriteWholeFile(picture_path, EncodePictureFile(pixels));
}

}  // namespace tumbrix::artwork
