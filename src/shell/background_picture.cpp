#include "shell/background_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tumbrix {

std::optional<std::string> LoadBackgroundPicture(platform::Screen& screen,
                                                 const std::string& path) {
  std::string error;
  platform::OpenFailure failure{};
  std::optional<platform::FileReader> file = platform::FileReader::Open(path, failure, error);
  if (!file) return error;
  return LoadBackgroundPicture(screen, *file);
}

std::optional<std::string> LoadBackgroundPicture(platform::Screen& screen,
                                                 platform::FileReader& file) {
  std::string error;
  std::array<std::vector<std::uint8_t>, kPictureBlocks> blocks;
  for (auto& block : blocks) {
    block.resize(kPictureBlockBytes);
    const std::optional<std::size_t> delivered = file.ReadBlock(block, error);
    if (!delivered) return error;
    block.resize(*delivered);
  }

  screen.SetDisplayRefresh(false);
  const std::span<const std::uint8_t> lower_parts = blocks[4];
  for (int plane = 0; plane < 4; ++plane) {
    screen.SelectPlanes(1 << plane);
    screen.WritePlaneBytes(0, blocks[plane]);
    const std::size_t part_start = static_cast<std::size_t>(kPictureLowerPartBytes * plane);
    if (lower_parts.size() > part_start) {
      const std::size_t part_size =
          std::min<std::size_t>(kPictureLowerPartBytes, lower_parts.size() - part_start);
      // The lower rows follow the upper ones in the plane.
      screen.WritePlaneBytes(kPictureBlockBytes, lower_parts.subspan(part_start, part_size));
    }
    blocks[plane].clear();
    blocks[plane].shrink_to_fit();
  }
  screen.SelectPlanes(0x0F);
  screen.SetDisplayRefresh(true);
  return std::nullopt;
}

}  // namespace tumbrix
