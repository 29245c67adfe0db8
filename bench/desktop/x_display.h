// The bench's hold on an X display: windows looked up by name, the screen read back with
// XGetImage, pointer and keys sent through XTest, and X servers of their own for larger screens.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Xlib stays inside x_display.cpp: its macros (Screen, ButtonPress...) clash with ordinary names.
struct _XDisplay;

namespace tumbrix::bench {

// Xlib's Window and KeySym (x_display.cpp checks that they are).
using XWindow = unsigned long;
using XKeySym = unsigned long;

class Display11 {
 public:
  // The display of $DISPLAY, or the one named; the bench ends when there is none.
  explicit Display11(const char* name = nullptr);
  ~Display11();
  Display11(const Display11&) = delete;
  Display11& operator=(const Display11&) = delete;

  // The viewable top-level windows: of that name, or all of them.
  std::vector<XWindow> Viewable(const char* name = nullptr);
  std::optional<XWindow> Find(const char* name);

  // Reads and pointer moves after this go to that window, in pixels of the 640 x 480 picture
  // however large the window shows it.
  void Use(XWindow window);

  // The screen as shown, 0xRRGGBB, at a point of the 640 x 480 picture.
  std::uint32_t Pixel(int x, int y);
  // The screen as shown, 0xRRGGBB, over a rectangle of the picture, row by row; empty when it
  // cannot be read.
  std::vector<std::uint32_t> Area(int x, int y, int width, int height);
  // Points of the window that differ from `expected`, on a grid of every `step` pixels.
  int Differing(const std::vector<std::uint32_t>& expected, int step);

  void MovePointer(int x, int y);
  void Click(unsigned button);
  void Key(XKeySym key);
  void Focus(XWindow window);
  // WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager sends on a click on the close box.
  void RequestClose(XWindow window);

 private:
  _XDisplay* display_;
  XWindow root_ = 0;
  int left_ = 0;
  int top_ = 0;
  int scale_ = 1;
};

// An X server of its own for a larger screen: Xvfb picks a free display and tells its number.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace tumbrix::bench
