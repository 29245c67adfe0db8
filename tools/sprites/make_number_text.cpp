// Writes the program's number text: the sowing table's line, then the ten sprites encoded from
// their pictures, as a C string literal to be included by the view.
//
//   make_number_text <pictures folder> <output .inc>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "sprite_picture.h"
#include "view/number_text.h"

namespace {

constexpr int kNumbersPerLine = 16;
constexpr const char* kSowingLine = "8,0,1,2,3,4,5,6,9,10,11,12,13,7";

std::string Literal(const std::string& line) { return "\"" + line + "\\r\"\n"; }

}  // namespace

int main(int argc, char** argv) {
  using namespace tumbrix;
  if (argc != 3) {
    std::cerr << "usage: make_number_text <pictures folder> <output .inc>\n";
    return 2;
  }
  try {
    std::ostringstream out;
    out << Literal(kSowingLine);
    for (int sprite = 0; sprite < kSpriteCount; ++sprite) {
      const std::string path =
          std::string(argv[1]) + "/" +
          std::string(sprites::kPictureFiles[static_cast<std::size_t>(sprite)]);
      const auto record = sprites::EncodeSprite(sprites::ReadPicture(path));
      const auto stored =
          static_cast<std::size_t>(kStoredNumberCounts[static_cast<std::size_t>(sprite)]);
      if (stored > record.size())
        throw std::runtime_error(path + ": record shorter than stored count");
      // The words left out of the text are supplied as zeros by the loader.
      for (std::size_t i = stored; i < record.size(); ++i) {
        if (record[i] != 0) throw std::runtime_error(path + ": a word left out is not zero");
      }
      std::string line;
      for (std::size_t i = 0; i < stored; ++i) {
        if (!line.empty()) line += ',';
        line += std::to_string(record[i]);
        if ((i + 1) % kNumbersPerLine == 0 || i + 1 == stored) {
          out << Literal(line);
          line.clear();
        }
      }
    }
    out << "\"\\x1a\"\n";
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    if (!file) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "make_number_text: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
