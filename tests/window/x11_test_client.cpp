#include "x11_test_client.h"

#include <cstdlib>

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

bool X11TestClient::AskWindowToClose(const std::string& window) {
  if (!display_) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::strtoul(window.c_str(), nullptr, 10);
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // No event mask: the message goes to the client that made the window, as a window manager's.
  const bool sent = XSendEvent(display_, event.xclient.window, False, NoEventMask, &event) != 0;
  XSync(display_, False);
  return sent;
}

}  // namespace tumbrix::testing
