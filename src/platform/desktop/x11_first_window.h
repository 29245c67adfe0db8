// The game's window made and mapped with Xlib alone, before SDL2 is loaded: loading SDL2 and
// its libraries and starting its video take longer than a whole X11 program takes to show its
// window, so on X11 the window comes up first, with the first picture as its background, and
// SDL takes it over afterwards. Kept apart from the rest of the backend, like
// x11_connection.cpp, for Xlib's macros; a build without Xlib has none (x11_absent.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct _XDisplay;

namespace tumbrix::platform {

// Makes the X server paint `frame` (width x height pixels, 0xRRGGBB) scaled by `scale` as the
// window's background. False where that cannot be done (a visual other than 24-bit true colour).
bool PaintX11Background(_XDisplay* display, unsigned long x_window,
                        std::span<const std::uint32_t> frame, int width, int height, int scale);

class X11FirstWindow {
 public:
  // None where there is no X display, or where its visual is not the common 24-bit true colour
  // one: SDL's own way then goes on, and says why where it fails too.
  static std::unique_ptr<X11FirstWindow> Open();
  ~X11FirstWindow();
  X11FirstWindow(const X11FirstWindow&) = delete;
  X11FirstWindow& operator=(const X11FirstWindow&) = delete;

  // The size windows may take: the work area the window manager names, else the screen's.
  void UsableSize(int& width, int& height) const;
  // Makes the window, not yet shown, centred in the usable area, as SDL makes its own: a fixed
  // size, a title, a class, and the close box asking rather than killing.
  void Create(int width, int height, const char* title);
  // Paints `frame` (width x height pixels, 0xRRGGBB) scaled by `scale` as the window's
  // background and maps the window: it shows the picture the moment it appears.
  void Show(std::span<const std::uint32_t> frame, int width, int height, int scale);
  // The X window, for SDL to take over.
  unsigned long window() const { return window_; }
  // Whether the window is on screen now.
  bool Viewable();
  // Whether the window manager has asked the window to close since the last look: that message
  // comes to the window's maker, this connection, not to SDL's.
  bool CloseRequested();
  // The connection's file descriptor, which becomes readable when that message comes.
  int connection() const;
  // Leaves the window's background to SDL's drawing again.
  void ClearBackground();

 private:
  explicit X11FirstWindow(_XDisplay* display) : display_(display) {}

  _XDisplay* display_;
  unsigned long window_ = 0;
  unsigned long delete_window_ = 0;
  unsigned long protocols_ = 0;
};

}  // namespace tumbrix::platform
