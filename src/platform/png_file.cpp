// PNG through libpng's simplified interface, which reports errors without longjmp.
#include "platform/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace tumbrix::platform {

bool WriteIndexedPng(const std::string& path, int width, int height,
                     std::span<const std::uint8_t> pixels, std::string& error) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = path + ": image size does not match its pixels";
    return false;
  }
  std::uint8_t colour_map[3 * kPalette.size()];
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    colour_map[3 * i] = static_cast<std::uint8_t>(kPalette[i] >> 16);
    colour_map[3 * i + 1] = static_cast<std::uint8_t>(kPalette[i] >> 8);
    colour_map[3 * i + 2] = static_cast<std::uint8_t>(kPalette[i]);
  }
  std::vector<std::uint8_t> indices(pixels.begin(),
                                    pixels.begin() + static_cast<std::ptrdiff_t>(width) * height);
  for (auto& index : indices) index &= 0x0F;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(kPalette.size());
  if (!png_image_write_to_file(&image, path.c_str(), 0, indices.data(), width, colour_map)) {
    error = path + ": cannot write PNG: " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

std::optional<IndexedImage> ReadIndexedPng(const std::string& path, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": cannot read PNG: " + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    error = path + ": cannot read PNG: " + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  IndexedImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.pixels.resize(static_cast<std::size_t>(result.width) * result.height);
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    const std::uint8_t* p = &rgba[4 * i];
    std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    int found = -1;
    for (std::size_t c = 0; c < kPalette.size() && found < 0; ++c)
      if (kPalette[c] == rgb) found = static_cast<int>(c);
    if (found < 0 || p[3] != 0xFF) {
      char where[160];
      std::snprintf(
          where, sizeof where, ": pixel (%zu, %zu) is #%06X%s, not one of the 16 palette colours",
          i % static_cast<std::size_t>(result.width), i / static_cast<std::size_t>(result.width),
          rgb, p[3] != 0xFF ? " and not opaque" : "");
      error = path + where;
      return std::nullopt;
    }
    result.pixels[i] = static_cast<std::uint8_t>(found);
  }
  return result;
}

}  // namespace tumbrix::platform
