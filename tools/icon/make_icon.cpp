// Draws the desktop icon from the game's own first stone, read from the built-in number text:
// doubled in size, centred on a 48 x 48 square, with the white around the disc transparent.
//
//   make_icon <png>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

#include "platform/platform.h"
#include "sprite_picture.h"
#include "view/number_text.h"
#include "view/view.h"

namespace {

constexpr int kIconSize = 48;
constexpr int kScale = 2;
constexpr int kWhite = 15;

bool WriteRgbaPng(const char* path, const std::vector<std::uint8_t>& rgba) {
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
  png_set_IHDR(png, info, kIconSize, kIconSize, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kIconSize; ++y) {
    png_write_row(png, &rgba[static_cast<std::size_t>(y * kIconSize * 4)]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_icon <png>\n";
    return 2;
  }
  tumbrix::NumberTextReader reader;
  tumbrix::SpriteBuffer buffer{};
  reader.SetReadPosition(tumbrix::SpriteName::Stone0);
  tumbrix::LoadSprite(reader, buffer, tumbrix::LastIndex(tumbrix::SpriteName::Stone0));
  const tumbrix::sprites::Picture stone = tumbrix::sprites::DecodeSprite(buffer);

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kIconSize * kIconSize * 4), 0);
  const int margin = (kIconSize - kScale * stone.width) / 2;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const int stone_x = (x - margin) / kScale;
      const int stone_y = (y - margin) / kScale;
      if (x < margin || y < margin || stone_x >= stone.width || stone_y >= stone.height) continue;
      const int colour = stone.At(stone_x, stone_y);
      if (colour == kWhite) continue;  // white shows the screen through the stone
      const std::uint32_t rgb = tumbrix::platform::kPalette[static_cast<std::size_t>(colour)];
      std::uint8_t* pixel = &rgba[static_cast<std::size_t>((y * kIconSize + x) * 4)];
      pixel[0] = static_cast<std::uint8_t>(rgb >> 16);
      pixel[1] = static_cast<std::uint8_t>(rgb >> 8);
      pixel[2] = static_cast<std::uint8_t>(rgb);
      pixel[3] = 255;
    }
  }
  if (!WriteRgbaPng(argv[1], rgba)) {
    std::cerr << "make_icon: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
