// Converts a background picture file to a PNG for looking at it, and a PNG in the 16 screen
// colours back to a picture file, for painting one's own.
//
//   picture_png to-png <picture file> <png>
//   picture_png to-picture <png> <picture file>
#include <iostream>
#include <stdexcept>
#include <string>

#include "png_conversion.h"

int main(int argc, char** argv) {
  const std::string mode = argc == 4 ? argv[1] : "";
  if (mode != "to-png" && mode != "to-picture") {
    std::cerr << "usage: picture_png to-png <picture file> <png>\n"
                 "       picture_png to-picture <png> <picture file>\n";
    return 2;
  }
  try {
    if (mode == "to-png") {
      tumbrix::artwork::PictureFileToPng(argv[2], argv[3]);
    } else {
      tumbrix::artwork::PngToPictureFile(argv[2], argv[3]);
    }
  } catch (const std::exception& error) {
    std::cerr << "picture_png: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
