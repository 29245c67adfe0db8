// Converts a background picture file to a PNG for looking at it, and a PNG in the 16 screen
// colours back to a picture file, for painting one's own.
//
//   tumbrix-picture to-png <picture file> <png>
//   tumbrix-picture to-picture <png> <picture file>
//   tumbrix-picture --help
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "png_conversion.h"

int main(int argc, char** argv) {
  // Messages carry the name the converter was started under: installed, it is tumbrix-picture.
  const std::string name =
      argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tumbrix-picture";
  const std::string usage = "usage: " + name + " to-png <picture file> <png>\n" + "       " + name +
                            " to-picture <png> <picture file>\n";
  // Asked for, the usage is the answer: on standard output, and a failed write fails.
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << usage << std::flush;
    if (!std::cout || std::fclose(stdout) != 0) {
      std::cerr << name << ": cannot write the usage\n";
      return 1;
    }
    return 0;
  }
  const std::string mode = argc == 4 ? argv[1] : "";
  if (mode != "to-png" && mode != "to-picture") {
    std::cerr << usage;
    return 2;
  }
  try {
    if (mode == "to-png") {
      tumbrix::artwork::PictureFileToPng(argv[2], argv[3]);
    } else {
      tumbrix::artwork::PngToPictureFile(argv[2], argv[3]);
    }
  } catch (const std::exception& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
