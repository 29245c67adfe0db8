// A window manager that takes every request to map or move a window and grants none: a window
// on its display never appears, whatever the program that made it is told.
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "withholding_window_manager: no display\n");
    return 1;
  }
  // Only one client may redirect the root window's children: that makes this one the manager.
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
  XSync(display, False);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}
