// Desktop-internal: where the picture lies in the window.
#pragma once

namespace tumbrix::platform {

// Window pixel (x, y) is screen pixel ((x - left) / scale, (y - top) / scale).
struct ViewPlacement {
  int left = 0;
  int top = 0;
  int scale = 1;
};

}  // namespace tumbrix::platform
