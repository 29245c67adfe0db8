/*
 * Finds the Xlib display behind an SDL window and queries it; without one the answers are -1 and
 * false.
 */
#include "platform/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace tumbrix::platform {
namespace {

Display* DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads this version before it fills in the rest, so it must be set first.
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

}  // namespace tumbrix::platform
