#include "x11_test_client.h"

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/Xlib.h>

namespace tumbrix::testing {

X11TestClient::X11TestClient() : display_(XOpenDisplay(nullptr)) {}

X11TestClient::~X11TestClient() {
  if (display_) XCloseDisplay(display_);
}

int X11TestClient::display_width() const {
  return display_ ? DisplayWidth(display_, DefaultScreen(display_)) : 0;
}

int X11TestClient::display_height() const {
  return display_ ? DisplayHeight(display_, DefaultScreen(display_)) : 0;
}

void X11TestClient::MovePointer(int x, int y) {
  if (!display_) return;
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
  XSync(display_, False);
}

}  // namespace tumbrix::testing
