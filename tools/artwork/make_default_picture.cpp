// Draws the default background picture and writes it as a picture file; with --preview, also
// a PNG of the picture with a game in progress drawn over it.
//
//   make_default_picture <picture file> [--preview <png>]
#include <iostream>
#include <stdexcept>
#include <string>

#include "default_picture.h"
#include "picture_file.h"
#include "platform/headless/headless.h"
#include "platform/png_file.h"
#include "rules/random_source.h"

int main(int argc, char** argv) {
  using namespace tumbrix;
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
    std::cerr << "usage: make_default_picture <picture file> [--preview <png>]\n";
    return 2;
  }
  try {
    // The headless machine: the view draws on its screen, and its pauses take no time.
    platform::HeadlessPlatform platform;
    Settings settings;
    RandomGenerator random(0.5);
    View view(platform, settings, random);
    artwork::DrawDefaultPicture(view);
    artwork::WriteWholeFile(argv[1], artwork::EncodePictureFile(platform.screen().pixels()));
    if (argc == 4) {
      artwork::DrawGameInProgress(view);
      std::string error;
      const auto visible = platform.screen().pixels().first(
          static_cast<std::size_t>(platform::kScreenWidth * platform::kScreenHeight));
      if (!platform::WriteIndexedPng(argv[3], platform::kScreenWidth, platform::kScreenHeight,
                                     visible, error)) {
        throw std::runtime_error(error);
      }
    }
  } catch (const std::exception& error) {
    std::cerr << "make_default_picture: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
