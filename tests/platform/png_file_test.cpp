// The PNG codec, and the headless screen saved through it.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/png_file.h"

namespace tumbrix::platform {
namespace {

// The process id keeps test programs running at the same time off each other's files; within one
// process the same name gives the same path, so a later write replaces an earlier one.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name))
      .string();
}

// A true-colour PNG, one row of RGB pixels, as another program would save it.
bool WriteRgbRow(const std::string& path, const std::vector<std::uint8_t>& rgb) {
  png_image image;
  // libpng's simplified interface wants the whole structure zeroed, its opaque pointer included,
  // before the version is filled in.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(rgb.size() / 3);
  image.height = 1;
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 lets libpng work it out from the width, and the colour map is null because
  // RGB pixels carry no indices.
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

TEST(PngFileTest, IndexedImagesOfAnySizeRoundTrip) {
  // A width of 17 is no multiple of 2, 4 or 8, so packed pixels would leave a row's last byte
  // partly used.
  for (auto [width, height] : {std::pair{1, 1}, {17, 3}, {640, 500}}) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    // The remainder keeps the values within the sixteen colour indices: pixel 5 gets (35 + 1) % 16
    // = 4.
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 5) % 16);
    std::string path = TempPath("round_trip.png"), error;
    ASSERT_TRUE(WriteIndexedPng(path, width, height, pixels, error)) << error;
    auto image = ReadIndexedPng(path, error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    EXPECT_EQ(image->pixels, pixels);
    std::filesystem::remove(path);
  }
}

// A true-colour PNG is read when every pixel is exactly a palette colour, refused otherwise.
TEST(PngFileTest, TrueColourPixelsMapToThePaletteOrFailByName) {
  std::string path = TempPath("rgb.png"), error;
  std::vector<std::uint8_t> rgb = {0xAA, 0x55, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55};
  ASSERT_TRUE(WriteRgbRow(path, rgb));
  auto read = ReadIndexedPng(path, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->pixels, (std::vector<std::uint8_t>{6, 14, 8}));

  // Index 4 is 1 * 3 + 1, the green byte of pixel 1.
  rgb[4] = 0xFE;  // the middle pixel is one step off yellow
  ASSERT_TRUE(WriteRgbRow(path, rgb));
  EXPECT_FALSE(ReadIndexedPng(path, error));
  EXPECT_NE(error.find("pixel (1, 0) is #FFFE55"), std::string::npos) << error;
  std::filesystem::remove(path);

  // `error` still holds the text about the other file here, so finding this name shows that the
  // failed read wrote a new message.
  EXPECT_FALSE(ReadIndexedPng(TempPath("missing.png"), error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);
}

TEST(HeadlessScreenTest, TheScreenSavesAsAPngOfTheVisibleRows) {
  HeadlessPlatform platform;
  platform.screen().OpenGraphicsScreen();
  platform.screen().FillBox(0, 0, 639, 479, 9);
  platform.screen().DrawCircle(320, 240, 100, 14);
  platform.screen().SetTextPosition(30, 1);
  platform.screen().PrintText("Hello");
  std::string path =
      (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_screen.png"))
          .string();
  std::string error;
  ASSERT_TRUE(platform.SaveScreenPng(path, error)) << error;
  auto image = ReadIndexedPng(path, error);
  std::filesystem::remove(path);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, 640);
  ASSERT_EQ(image->height, 480);
  // std::equal reads as many screen pixels as the image has, so the size is asserted first. The
  // screen's buffer goes on below row 479, and those rows are not in the file.
  EXPECT_TRUE(
      std::equal(image->pixels.begin(), image->pixels.end(), platform.screen().pixels().begin()));
}

}  // namespace
}  // namespace tumbrix::platform
