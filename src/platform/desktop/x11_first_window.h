// The game's window made and mapped with Xlib alone, before SDL2 is loaded: loading SDL2 and
// its libraries and starting its video take longer than a whole X11 program takes to show its
// window, so on X11 the window comes up first, with the first picture as its background, and
// SDL takes it over afterwards. Kept apart from the rest of the backend, like
// x11_connection.cpp, for Xlib's macros; a build without Xlib has none (x11_absent.cpp).
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/view_placement.h"

struct _XDisplay;
union _XEvent;

namespace tumbrix::platform {

struct InputState;

// Makes the X server paint `frame` (width x height pixels, 0xRRGGBB) scaled by `scale` as the
// window's background. False where that cannot be done (a visual other than 24-bit true colour).
bool PaintX11Background(_XDisplay* display, unsigned long x_window,
                        std::span<const std::uint32_t> frame, int width, int height, int scale);

// The window's maker keeps its keyboard, its buttons and the window manager's messages for the
// whole game: the close box, _NET_WM_PING and WM_TAKE_FOCUS come to the window's maker anyway,
// and two X connections cannot hand input over without a moment in which an event goes to both
// or to neither (a button press can be selected by one client only). SDL keeps the drawing, the
// exposures and the focus.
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
  // size, a title, a class, the close box asking rather than killing, and the window manager's
  // ping and focus messages answered.
  void Create(int width, int height, const char* title);
  // The window's title, in both of its properties.
  void SetTitle(const char* title);
  // Where the window's keys and presses go, in the order they come, under the shared input
  // rules; `placement` says where the picture lies in the window at the moment of a press.
  void DeliverInputTo(InputState& input, std::function<ViewPlacement()> placement);
  // Paints `frame` (width x height pixels, 0xRRGGBB) scaled by `scale` as the window's
  // background and maps the window: it shows the picture the moment it appears.
  void Show(std::span<const std::uint32_t> frame, int width, int height, int scale);
  // The X window, for SDL to take over.
  unsigned long window() const { return window_; }
  // Whether the window is on screen now.
  bool Viewable();
  // Reads every event that has come: keys and presses into the input state, the close box as
  // Esc for good, pings answered. True when any was input the program reads.
  bool ReadEvents();
  // Whether Alt+Enter was pressed since the last look: the platform keeps it to itself.
  bool TakeFullScreenRequest();
  // Whether Xlib holds events it has already read from the connection.
  bool EventsQueued();
  // Runs `work` (SDL2's loading, which a slow disk can make long) on a thread of its own while
  // the window reads its events and answers the window manager.
  void RunWhileAnswering(const std::function<void()>& work);
  // The connection's file descriptor, which becomes readable when an event comes.
  int connection() const;
  // Leaves the window's background to SDL's drawing again.
  void ClearBackground();

 private:
  explicit X11FirstWindow(_XDisplay* display) : display_(display) {}

  // Handles one event; true when it is input the program reads.
  bool HandleEvent(const ::_XEvent& event);
  bool HandleKeyPress(::_XEvent event);

  _XDisplay* display_;
  unsigned long window_ = 0;
  unsigned long protocols_ = 0;
  unsigned long delete_window_ = 0;
  unsigned long take_focus_ = 0;
  unsigned long ping_ = 0;
  InputState* input_ = nullptr;
  std::function<ViewPlacement()> placement_;
  // The keys held down, by key code: a press of a held key is its repeat.
  std::bitset<256> keys_down_;
  bool full_screen_requested_ = false;
};

}  // namespace tumbrix::platform
