#include "platform/desktop/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <poll.h>

// After SDL's window-manager header, whose declaration its table would otherwise rename.
#include "platform/desktop/sdl_library.h"
#include "platform/desktop/x11_first_window.h"

#include <vector>

namespace tumbrix::platform {
namespace {

Display* DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // SDL reads info.version to see which layout the caller knows, so it must be set before this
  // query.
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
  // XPending also flushes waiting requests and, when its queue is empty, reads what the connection
  // has ready.
  return display && XPending(display) > 0;
}

void WaitForX11Input(int connection, int other_connection, int wake_descriptor, int timeout_ms) {
  pollfd readable[3] = {
      {connection, POLLIN, 0}, {other_connection, POLLIN, 0}, {wake_descriptor, POLLIN, 0}};
  poll(readable, 3, timeout_ms);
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
  if (!display || !x_window) return false;
  if (!PaintX11Background(display, x_window, frame, width, height, scale)) return false;
  XFlush(display);
  return true;
}

void ListenToTakenOverWindow(SDL_Window* window) {
  Display* display = DisplayOf(window);
  const Window x_window = XWindowOf(window);
  if (!display || !x_window) return;
  // What SDL needs to draw and to know the window; the keys and buttons stay with the window's
  // maker (x11_first_window.h says why).
  XSelectInput(display, x_window,
               FocusChangeMask | EnterWindowMask | LeaveWindowMask | ExposureMask |
                   PointerMotionMask | PropertyChangeMask | StructureNotifyMask);
  XFlush(display);
}

void ClearX11Background(SDL_Window* window) {
  Display* display = DisplayOf(window);
  const Window x_window = XWindowOf(window);
  if (!display || !x_window) return;
  // PaintX11Background has already given up its own hold on the pixmap, so this drops the last
  // one.
  XSetWindowBackgroundPixmap(display, x_window, None);
  XFlush(display);
}

}  // namespace tumbrix::platform
