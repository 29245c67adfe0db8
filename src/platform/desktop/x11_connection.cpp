#include "platform/desktop/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <poll.h>

// After SDL's window-manager header, whose declaration its table would otherwise rename.
#include "platform/desktop/sdl_library.h"

#include <vector>

namespace tumbrix::platform {
namespace {

Display* DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

}  // namespace

int X11ConnectionOf(SDL_Window* window) {
  Display* display = DisplayOf(window);
  return display ? ConnectionNumber(display) : -1;
}

bool X11EventsPending(SDL_Window* window) {
  Display* display = DisplayOf(window);
  return display && XPending(display) > 0;
}

void WaitForX11Input(int connection, int other_connection, int timeout_ms) {
  pollfd readable[2] = {{connection, POLLIN, 0}, {other_connection, POLLIN, 0}};
  poll(readable, 2, timeout_ms);
}

namespace {

Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

}  // namespace

bool SetX11Background(SDL_Window* window, std::span<const std::uint32_t> frame, int width,
                      int height, int scale) {
  Display* display = DisplayOf(window);
  const Window x_window = XWindowOf(window);
  if (!display || !x_window || scale < 1 || frame.size() < std::size_t(width) * height)
    return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, x_window, &attributes)) return false;
  const Visual* visual = attributes.visual;
  // 0xRRGGBB is the pixel value itself only on the common 24-bit true-colour visual.
  if (attributes.depth < 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF)
    return false;
  const int scaled_width = width * scale;
  const int scaled_height = height * scale;
  // The bits above the depth are ignored, so an unscaled frame goes as it is.
  std::vector<std::uint32_t> scaled;
  const std::uint32_t* pixels = frame.data();
  if (scale > 1) {
    scaled.resize(std::size_t(scaled_width) * scaled_height);
    for (int y = 0; y < scaled_height; ++y) {
      const std::uint32_t* source = &frame[std::size_t(y / scale) * width];
      std::uint32_t* row = &scaled[std::size_t(y) * scaled_width];
      for (int x = 0; x < scaled_width; ++x) row[x] = source[x / scale];
    }
    pixels = scaled.data();
  }
  // Xlib only reads the pixels of an image it is given to put.
  XImage* image = XCreateImage(display, attributes.visual, attributes.depth, ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)),
                               scaled_width, scaled_height, 32, 0);
  if (!image) return false;
  const Pixmap pixmap =
      XCreatePixmap(display, x_window, scaled_width, scaled_height, attributes.depth);
  GC context = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, context, image, 0, 0, 0, 0, scaled_width, scaled_height);
  XFreeGC(display, context);
  image->data = nullptr;  // the pixels are not Xlib's to free
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(display, x_window, pixmap);
  XFreePixmap(display, pixmap);  // the window keeps it as long as it needs it
  XFlush(display);
  return true;
}

void ListenToTakenOverWindow(SDL_Window* window) {
  Display* display = DisplayOf(window);
  const Window x_window = XWindowOf(window);
  if (!display || !x_window) return;
  XSelectInput(display, x_window,
               FocusChangeMask | EnterWindowMask | LeaveWindowMask | ExposureMask |
                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   KeyReleaseMask | PropertyChangeMask | StructureNotifyMask | KeymapStateMask);
  // The pointer may have come into the window before SDL listened: SDL places a press where the
  // last motion left the pointer, so it is told where the pointer is now, first in its queue.
  Window root = 0;
  Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int x = 0;
  int y = 0;
  unsigned int buttons = 0;
  if (XQueryPointer(display, x_window, &root, &child, &root_x, &root_y, &x, &y, &buttons)) {
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.display = display;
    motion.xmotion.window = x_window;
    motion.xmotion.root = root;
    motion.xmotion.x = x;
    motion.xmotion.y = y;
    motion.xmotion.x_root = root_x;
    motion.xmotion.y_root = root_y;
    motion.xmotion.state = buttons;
    motion.xmotion.same_screen = True;
    XPutBackEvent(display, &motion);
  }
  XFlush(display);
}

void ClearX11Background(SDL_Window* window) {
  Display* display = DisplayOf(window);
  const Window x_window = XWindowOf(window);
  if (!display || !x_window) return;
  XSetWindowBackgroundPixmap(display, x_window, None);
  XFlush(display);
}

}  // namespace tumbrix::platform
