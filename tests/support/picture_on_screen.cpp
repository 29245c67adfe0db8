/*
 * Reads a whole-screen image from a PNG file or the X display and looks for the game's picture in
 * it, pixel by pixel. Both readers give the same kind of image, so the search doesn't depend on
 * the source. The search tries each offset at which the whole picture fits, first on a sparse grid
 * and then in full.
 */
#include "support/picture_on_screen.h"

#include <png.h>

#include <array>
#include <vector>

#include "support/x11_snapshot.h"

namespace tumbrix::testing {

ScreenImage ReadScreenPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
  png.format = PNG_FORMAT_RGB;
  // The size macro depends on the format, so the format must be set first; RGB gives three bytes
  // per pixel.
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return {};
  }
  ScreenImage image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  image.pixels.reserve(rgb.size() / 3);
  for (std::size_t at = 0; at + 2 < rgb.size(); at += 3)
    image.pixels.push_back(static_cast<std::uint32_t>(rgb[at]) << 16 | rgb[at + 1] << 8 |
                           rgb[at + 2]);
  return image;
}

ScreenImage ReadXDisplay() { return TakeSnapshot(); }

std::optional<PictureMatch> FindPicture(const ScreenImage& screen, const platform::Screen& picture,
                                        double min_fraction) {
  // The picture's colours looked up once: the search below reads each of them many times, and
  // a slow search under load would leave the caller's hang guard few looks at the display.
  std::vector<std::uint32_t> colours;
  colours.reserve(static_cast<std::size_t>(platform::kScreenWidth * platform::kScreenHeight));
  for (int y = 0; y < platform::kScreenHeight; ++y)
    for (int x = 0; x < platform::kScreenWidth; ++x)
      colours.push_back(platform::kPalette[static_cast<std::size_t>(picture.Pixel(x, y))]);
  auto expected = [&](int x, int y) {
    return colours[static_cast<std::size_t>(y * platform::kScreenWidth + x)];
  };
  // A coarse grid of the picture's pixels rules most places out before the full count.
  constexpr int kGridStep = 37;
  std::optional<PictureMatch> best;
  // An image smaller than the picture, including the empty one from a failed read, never enters
  // the loops and gives nullopt.
  for (int top = 0; top + platform::kScreenHeight <= screen.height; ++top) {
    for (int left = 0; left + platform::kScreenWidth <= screen.width; ++left) {
      int grid_points = 0;
      int grid_hits = 0;
      for (int y = 0; y < platform::kScreenHeight; y += kGridStep) {
        for (int x = 0; x < platform::kScreenWidth; x += kGridStep) {
          ++grid_points;
          grid_hits += screen.At(left + x, top + y) == expected(x, y);
        }
      }
      // The grid has 18 x 13 = 234 points. With a `min_fraction` of 0.9 the limit is 210.6 - 2 =
      // 208.6, so 209 hits are needed. The allowance of two keeps a place whose few wrong pixels
      // happen to lie on grid points.
      if (grid_hits < grid_points * min_fraction - 2) continue;
      int hits = 0;
      for (int y = 0; y < platform::kScreenHeight; ++y)
        for (int x = 0; x < platform::kScreenWidth; ++x)
          hits += screen.At(left + x, top + y) == expected(x, y);
      const double fraction =
          static_cast<double>(hits) / (platform::kScreenWidth * platform::kScreenHeight);
      // Strictly greater, so among equal matches the topmost, then leftmost, stays.
      if (fraction >= min_fraction && (!best || fraction > best->matching_fraction))
        best = PictureMatch{left, top, fraction};
    }
  }
  return best;
}

}  // namespace tumbrix::testing
