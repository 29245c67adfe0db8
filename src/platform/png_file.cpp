// PNG through libpng's simplified interface, which reports errors without longjmp.
#include "platform/png_file.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/screen.h"

namespace tumbrix::platform {

namespace {

// The image description and colour map of a palette PNG of the 16 colours; false when the
// pixels do not cover the size.
bool DescribeIndexedImage(int width, int height, std::span<const std::uint8_t> pixels,
                          png_image& image, std::uint8_t (&colour_map)[3 * kPalette.size()],
                          std::vector<std::uint8_t>& indices) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    colour_map[3 * i] = static_cast<std::uint8_t>(kPalette[i] >> 16);
    colour_map[3 * i + 1] = static_cast<std::uint8_t>(kPalette[i] >> 8);
    colour_map[3 * i + 2] = static_cast<std::uint8_t>(kPalette[i]);
  }
  indices.assign(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(width) * height);
  for (auto& index : indices) index &= 0x0F;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(kPalette.size());
  return true;
}

// Opens `path` for reading without waiting on whatever kind of file it names; only a regular
// file is kept, in blocking mode.
std::FILE* OpenRegularFile(const std::string& path, std::string& error) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return nullptr;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    error = path + ": not a regular file";
    return nullptr;
  }
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    error = path + ": cannot open: " + std::strerror(errno);
    close(descriptor);
  }
  return file;
}

}  // namespace

bool WriteIndexedPng(const std::string& path, int width, int height,
                     std::span<const std::uint8_t> pixels, std::string& error) {
  png_image image;
  std::uint8_t colour_map[3 * kPalette.size()];
  std::vector<std::uint8_t> indices;
  if (!DescribeIndexedImage(width, height, pixels, image, colour_map, indices)) {
    error = path + ": image size does not match its pixels";
    return false;
  }
  if (!png_image_write_to_file(&image, path.c_str(), 0, indices.data(), width, colour_map)) {
    error = path + ": cannot write PNG: " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> EncodeIndexedPng(int width, int height,
                                                          std::span<const std::uint8_t> pixels,
                                                          std::string& error) {
  png_image image;
  std::uint8_t colour_map[3 * kPalette.size()];
  std::vector<std::uint8_t> indices;
  if (!DescribeIndexedImage(width, height, pixels, image, colour_map, indices)) {
    error = "image size does not match its pixels";
    return std::nullopt;
  }
  // The first call only measures.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), width, colour_map)) {
    error = std::string("cannot make PNG: ") + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, indices.data(), width,
                                 colour_map)) {
    error = std::string("cannot make PNG: ") + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

std::optional<IndexedImage> ReadIndexedPng(const std::string& path, std::string& error,
                                           const PngSizeCheck& check_size) {
  std::FILE* file = OpenRegularFile(path, error);
  if (file == nullptr) return std::nullopt;
  const auto fail = [&](png_image& image, const std::string& reason) {
    error = path + ": " + reason;
    png_image_free(&image);
    std::fclose(file);
    return std::nullopt;
  };
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file)) {
    return fail(image, std::string("cannot read PNG: ") + image.message);
  }
  // Only the header has been read: a size stated out of bounds is refused before the decoder
  // asks for its memory.
  if (image.width > static_cast<png_uint_32>(std::numeric_limits<int>::max()) ||
      image.height > static_cast<png_uint_32>(std::numeric_limits<int>::max())) {
    return fail(image, "a PNG too large to read");
  }
  if (check_size) {
    if (std::optional<std::string> refusal =
            check_size(static_cast<int>(image.width), static_cast<int>(image.height))) {
      return fail(image, *refusal);
    }
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    return fail(image, std::string("cannot read PNG: ") + image.message);
  }
  std::fclose(file);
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
