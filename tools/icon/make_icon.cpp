// Draws the desktop icon from the game's own first stone, read from the built-in number text:
// centred on a square of the given size with two stone pixels to spare on each side, and the white
// around the disc transparent. Each icon pixel averages 8 x 8 samples of the stone, so whole-number
// enlargements (48 x 48 is the stone doubled) stay sharp and the small sizes keep a round edge.
// A maskable icon (for a home screen that cuts its own shape) has the stone on black, inside the
// middle circle that every such shape keeps.
//
//   make_icon <size> <png> [--maskable]
#include <png.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/screen.h"
#include "sprite_picture.h"
#include "view/number_text.h"
#include "view/view.h"

namespace {

constexpr int kWhite = 15;
constexpr int kSamplesPerSide = 8;
constexpr int kMinSize = 8;
constexpr int kMaxSize = 1024;

// Writes the icon with a palette when it has at most 256 colours (with their opacities), as
// the drawn stone has: a quarter of the bytes of RGBA for the same pixels, which the web page's
// folder counts. Otherwise RGBA.
bool WriteIconPng(const char* path, int size, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> indices;
  indices.reserve(rgba.size() / 4);
  for (std::size_t at = 0; at < rgba.size() && colours.size() <= 256; at += 4) {
    std::uint32_t colour = 0;
    std::memcpy(&colour, &rgba[at], 4);
    auto found = std::find(colours.begin(), colours.end(), colour);
    if (found == colours.end()) found = colours.insert(colours.end(), colour);
    indices.push_back(static_cast<std::uint8_t>(found - colours.begin()));
  }
  const bool with_palette = colours.size() <= 256;

  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               with_palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  std::vector<png_byte> opacities;
  if (with_palette) {
    for (const std::uint32_t colour : colours) {
      std::array<std::uint8_t, 4> channels{};
      std::memcpy(channels.data(), &colour, 4);
      palette.push_back(png_color{channels[0], channels[1], channels[2]});
      opacities.push_back(channels[3]);
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_set_tRNS(png, info, opacities.data(), static_cast<int>(opacities.size()), nullptr);
  }
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * size);
    png_write_row(png, with_palette ? &indices[row] : &rgba[row * 4]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The share of a maskable icon's side that its stone takes: the shapes keep a circle of 80 %.
constexpr double kMaskableStoneShare = 0.6;

std::vector<std::uint8_t> DrawIcon(const tumbrix::sprites::Picture& stone, int size,
                                   bool maskable) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4), 0);
  const int stone_side = std::max(stone.width, stone.height);
  const double stone_pixels_per_icon_pixel =
      maskable ? stone_side / (kMaskableStoneShare * size) : (stone_side + 4.0) / size;
  const double margin = (size - stone_side / stone_pixels_per_icon_pixel) / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::array<double, 3> sum{};
      int opaque = 0;
      for (int sample_y = 0; sample_y < kSamplesPerSide; ++sample_y) {
        for (int sample_x = 0; sample_x < kSamplesPerSide; ++sample_x) {
          const double icon_x = x + (sample_x + 0.5) / kSamplesPerSide;
          const double icon_y = y + (sample_y + 0.5) / kSamplesPerSide;
          const auto stone_x =
              static_cast<int>(std::floor((icon_x - margin) * stone_pixels_per_icon_pixel));
          const auto stone_y =
              static_cast<int>(std::floor((icon_y - margin) * stone_pixels_per_icon_pixel));
          if (stone_x < 0 || stone_y < 0 || stone_x >= stone.width || stone_y >= stone.height)
            continue;
          const int colour = stone.At(stone_x, stone_y);
          if (colour == kWhite) continue;  // white shows the screen through the stone
          const std::uint32_t rgb = tumbrix::platform::kPalette[static_cast<std::size_t>(colour)];
          sum[0] += (rgb >> 16) & 0xFF;
          sum[1] += (rgb >> 8) & 0xFF;
          sum[2] += rgb & 0xFF;
          ++opaque;
        }
      }
      std::uint8_t* pixel = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
      if (maskable) {
        // The samples outside the stone are black.
        for (std::size_t channel = 0; channel < 3; ++channel)
          pixel[channel] = static_cast<std::uint8_t>(
              std::lround(sum[channel] / (kSamplesPerSide * kSamplesPerSide)));
        pixel[3] = 0xFF;
        continue;
      }
      if (opaque == 0) continue;
      for (std::size_t channel = 0; channel < 3; ++channel)
        pixel[channel] = static_cast<std::uint8_t>(std::lround(sum[channel] / opaque));
      pixel[3] = static_cast<std::uint8_t>(
          std::lround(255.0 * opaque / (kSamplesPerSide * kSamplesPerSide)));
    }
  }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  const bool maskable = argc == 4 && std::string_view(argv[3]) == "--maskable";
  const std::string_view size_text = argc >= 3 ? argv[1] : "";
  const auto parsed = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if ((argc != 3 && !maskable) || parsed.ec != std::errc() ||
      parsed.ptr != size_text.data() + size_text.size() || size < kMinSize || size > kMaxSize) {
    std::cerr << "usage: make_icon <size " << kMinSize << ".." << kMaxSize
              << "> <png> [--maskable]\n";
    return 2;
  }
  tumbrix::NumberTextReader reader;
  tumbrix::SpriteBuffer buffer{};
  reader.SetReadPosition(tumbrix::SpriteName::Stone0);
  tumbrix::LoadSprite(reader, buffer, tumbrix::LastIndex(tumbrix::SpriteName::Stone0));
  const tumbrix::sprites::Picture stone = tumbrix::sprites::DecodeSprite(buffer);

  if (!WriteIconPng(argv[2], size, DrawIcon(stone, size, maskable))) {
    std::cerr << "make_icon: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
