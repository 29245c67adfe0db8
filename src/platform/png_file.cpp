// PNG through libpng's simplified interface, which reports errors without longjmp.
#include "platform/png_file.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/files.h"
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

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kBitDepthOffset = 8;  // in the header chunk's data
// No picture's PNG comes near this; a larger file is refused before it is read.
constexpr std::size_t kLargestPngBytes = std::size_t{64} << 20;

bool IsPng(const std::vector<std::uint8_t>& bytes) {
  static constexpr std::uint8_t kSignature[kSignatureBytes] = {0x89, 'P',  'N',  'G',
                                                               '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= kSignatureBytes && std::equal(kSignature, kSignature + 8, bytes.begin());
}

// The whole of a regular file, up to kLargestPngBytes.
std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path,
                                                       std::string& error) {
  OpenFailure failure{};
  std::optional<FileReader> file = FileReader::Open(path, failure, error);
  if (!file) {
    error = path + ": " + error;
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> block(std::size_t{1} << 16);
  while (true) {
    const std::optional<std::size_t> got = file->ReadBlock(block, error);
    if (!got) {
      error = path + ": " + error;
      return std::nullopt;
    }
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
    if (bytes.size() > kLargestPngBytes) {
      error = path + ": a PNG too large to read";
      return std::nullopt;
    }
    if (*got < block.size()) return bytes;
  }
}

// Takes out the chunks that say how to shift the stored colours (gamma, chromaticities, the
// colour profile), leaving every other chunk and its check as it was. A chunk that runs past
// the end ends the walk: the decoder reports it.
void DropColourSpaceChunks(std::vector<std::uint8_t>& bytes) {
  if (!IsPng(bytes)) return;
  std::size_t at = kSignatureBytes;
  while (at + 12 <= bytes.size()) {
    const std::size_t length = static_cast<std::size_t>(bytes[at]) << 24 |
                               static_cast<std::size_t>(bytes[at + 1]) << 16 |
                               static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    if (length > bytes.size() - at - 12) return;
    const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::size_t end = at + 12 + length;
    if (type == "gAMA" || type == "cHRM" || type == "sRGB" || type == "iCCP") {
      bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      at = end;
    }
  }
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
  std::optional<std::vector<std::uint8_t>> bytes = ReadSmallFile(path, error);
  if (!bytes) return std::nullopt;
  const auto fail = [&](png_image& image, const std::string& reason) {
    error = path + ": " + reason;
    png_image_free(&image);
    return std::nullopt;
  };
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // A picture's colours are the samples as stored, as an editor shows them: a 16-bit sample
  // is a precision no picture of 16 colours needs, and the colour space chunks would have the
  // decoder shift every colour. The page sees the samples the same way.
  if (bytes->size() > kSignatureBytes + 8 + kBitDepthOffset && IsPng(*bytes) &&
      (*bytes)[kSignatureBytes + 8 + kBitDepthOffset] == 16) {
    return fail(image,
                "16 bits a sample; a picture has 8 bits a sample at most (save it "
                "with 8 bits, or with a palette)");
  }
  DropColourSpaceChunks(*bytes);
  if (!png_image_begin_read_from_memory(&image, bytes->data(), bytes->size())) {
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
