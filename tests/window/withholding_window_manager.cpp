// A window manager that takes every request to map or move a window and grants none: a window
// on its display never appears, whatever the program that made it is told.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "withholding_window_manager: no display\n");
    return 1;
  }
  // Only one client may redirect the root window's children: that makes this one the manager.
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureRedirectMask);
  XSync(display, False);
  // Named on the root window as managers do, so that a test can wait until this one is in charge.
  const Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  XChangeProperty(display, root, supporting, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  XChangeProperty(display, check, supporting, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  XSync(display, False);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}
