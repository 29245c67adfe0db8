#include "platform/desktop/x11_first_window.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tumbrix::platform {

std::unique_ptr<X11FirstWindow> X11FirstWindow::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  const int screen = DefaultScreen(display);
  const Visual* visual = DefaultVisual(display, screen);
  // 0xRRGGBB is the pixel value itself only on the common 24-bit true-colour visual.
  if (DefaultDepth(display, screen) != 24 || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::unique_ptr<X11FirstWindow>(new X11FirstWindow(display));
}

X11FirstWindow::~X11FirstWindow() {
  if (window_) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

void X11FirstWindow::UsableSize(int& width, int& height) const {
  const int screen = DefaultScreen(display_);
  width = DisplayWidth(display_, screen);
  height = DisplayHeight(display_, screen);
  const Atom work_area = XInternAtom(display_, "_NET_WORKAREA", True);
  if (work_area == None) return;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, RootWindow(display_, screen), work_area, 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count >= 4) {
    const long* area = reinterpret_cast<const long*>(data);  // x, y, width, height
    if (area[2] > 0 && area[3] > 0) {
      width = static_cast<int>(area[2]);
      height = static_cast<int>(area[3]);
    }
  }
  if (data) XFree(data);
}

void X11FirstWindow::Create(int width, int height, const char* title) {
  const int screen = DefaultScreen(display_);
  int usable_width = 0;
  int usable_height = 0;
  UsableSize(usable_width, usable_height);
  const int left = std::max(0, (usable_width - width) / 2);
  const int top = std::max(0, (usable_height - height) / 2);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), left, top,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0,
                                BlackPixel(display_, screen));
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize | USPosition;
  size.x = left;
  size.y = top;
  size.min_width = size.max_width = width;
  size.min_height = size.max_height = height;
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  char name[] = "tumbrix";
  XClassHint class_hint{name, name};
  XSetWMProperties(display_, window_, nullptr, nullptr, nullptr, 0, &size, &hints, &class_hint);
  XStoreName(display_, window_, title);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  const Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
  XChangeProperty(display_, window_, net_name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::char_traits<char>::length(title)));
  const long pid = ::getpid();
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  const Atom normal = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(&normal), 1);
  protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  Atom protocols[] = {delete_window_};
  XSetWMProtocols(display_, window_, protocols, 1);
}

bool PaintX11Background(_XDisplay* display, unsigned long x_window,
                        std::span<const std::uint32_t> frame, int width, int height, int scale) {
  if (scale < 1 || frame.size() < std::size_t(width) * height) return false;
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
                               static_cast<unsigned>(scaled_width),
                               static_cast<unsigned>(scaled_height), 32, 0);
  if (!image) return false;
  const Pixmap pixmap =
      XCreatePixmap(display, x_window, static_cast<unsigned>(scaled_width),
                    static_cast<unsigned>(scaled_height), static_cast<unsigned>(attributes.depth));
  GC context = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, context, image, 0, 0, 0, 0, static_cast<unsigned>(scaled_width),
            static_cast<unsigned>(scaled_height));
  XFreeGC(display, context);
  image->data = nullptr;  // the pixels are not Xlib's to free
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(display, x_window, pixmap);
  XFreePixmap(display, pixmap);  // the window keeps it as long as it needs it
  return true;
}

void X11FirstWindow::Show(std::span<const std::uint32_t> frame, int width, int height, int scale) {
  PaintX11Background(display_, window_, frame, width, height, scale);
  XMapWindow(display_, window_);
  XFlush(display_);
}

bool X11FirstWindow::Viewable() {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable;
}

bool X11FirstWindow::CloseRequested() {
  bool requested = false;
  while (XEventsQueued(display_, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    requested =
        requested || (event.type == ClientMessage && event.xclient.message_type == protocols_ &&
                      static_cast<unsigned long>(event.xclient.data.l[0]) == delete_window_);
  }
  return requested;
}

int X11FirstWindow::connection() const { return ConnectionNumber(display_); }

void X11FirstWindow::ClearBackground() {
  XSetWindowBackgroundPixmap(display_, window_, None);
  XFlush(display_);
}

}  // namespace tumbrix::platform
