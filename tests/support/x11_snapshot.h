// Reads the whole X display back through xwd, for tests that look at a real window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tumbrix::testing {

// The root window as 0xRRGGBB values.
struct Snapshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Throws std::runtime_error (which fails the test that asked) when xwd cannot read the display;
// expects a 24- or 32-bit display.
Snapshot TakeSnapshot();

}  // namespace tumbrix::testing
