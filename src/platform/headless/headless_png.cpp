// The headless screen saved as a PNG, where the build has PNG.
#include "platform/headless/headless.h"
#include "platform/png_file.h"

namespace tumbrix::platform {

bool HeadlessPlatform::SaveScreenPng(const std::string& path, std::string& error) const {
  return WriteIndexedPng(
      path, kScreenWidth, kScreenHeight,
      screen_.pixels().first(static_cast<std::size_t>(kScreenWidth) * kScreenHeight), error);
}

}  // namespace tumbrix::platform
