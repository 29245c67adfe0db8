// Writes the web page's constants as a JavaScript module: the screen's size, the palette, the
// picture file's layout and the sound's rate and block, taken from the game's own headers so that
// the page never restates them. Usage: make_page_constants OUT.js
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/speaker.h"
#include "platform/web/web_audio.h"
#include "shell/background_picture.h"

namespace {

using tumbrix::kPictureBlockBytes;
using tumbrix::kPictureBlocks;
using tumbrix::kPictureFileBytes;
using tumbrix::kPictureLowerPartBytes;
using tumbrix::platform::kFramebufferRows;
using tumbrix::platform::kPalette;
using tumbrix::platform::kPlaneBytes;
using tumbrix::platform::kSampleRateHz;
using tumbrix::platform::kScreenHeight;
using tumbrix::platform::kScreenWidth;
using tumbrix::platform::kWebAudioBlockSamples;

std::string PageConstants() {
  std::string text =
      "// Made by the build (tools/page_constants) from the game's headers: edit those.\n";
  const auto constant = [&text](const char* name, int value) {
    text += "export const " + std::string(name) + " = " + std::to_string(value) + ";\n";
  };
  constant("kWidth", kScreenWidth);
  constant("kHeight", kScreenHeight);
  // A picture file holds every framebuffer row, the unseen ones below the screen included.
  constant("kPictureRows", kFramebufferRows);
  constant("kPictureBytes", kPictureFileBytes);
  // Blocks 1 to 4 each hold the upper rows of one plane; block 5 the rest of each plane in turn.
  constant("kUpperPlaneBytes", kPictureBlockBytes);
  constant("kLowerPlaneBytes", kPictureLowerPartBytes);
  // The page's audio node: its rate and the block the backend plans its lead by.
  constant("kSampleRateHz", kSampleRateHz);
  constant("kAudioBlockSamples", kWebAudioBlockSamples);
  text += "export const kPalette = [";
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%06X", static_cast<unsigned>(kPalette[i]));
    text += (i ? ", " : "") + std::string(hex);
  }
  text += "];\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  static_assert(kPictureBlocks == 5 && kPictureLowerPartBytes > 0,
                "four planes' upper rows and one block of their lower rows");
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_page_constants OUT.js\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string text = PageConstants();
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
