// Platform-internal: where the picture lies in a window, and which screen pixel a press in the
// window falls on.
#pragma once

namespace tumbrix::platform {

// Window pixel (x, y) is screen pixel ((x - left) / scale, (y - top) / scale).
struct ViewPlacement {
  int left = 0;
  int top = 0;
  int scale = 1;

  // A press outside the picture gives a pixel off the screen, which the pointer clamps.
  int ScreenX(int window_x) const { return (window_x - left) / scale; }
  int ScreenY(int window_y) const { return (window_y - top) / scale; }
};

}  // namespace tumbrix::platform
