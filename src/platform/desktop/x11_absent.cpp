// A build without Xlib: the window shows what SDL draws in it, and idle waits sleep in SDL's
// event queue.
#include "platform/desktop/x11_connection.h"

namespace tumbrix::platform {

int X11ConnectionOf(SDL_Window*) { return -1; }

bool X11EventsPending(SDL_Window*) { return false; }

void WaitForX11Input(int, int) {}

bool SetX11Background(SDL_Window*, std::span<const std::uint32_t>, int, int, int) { return false; }

void ClearX11Background(SDL_Window*) {}

}  // namespace tumbrix::platform
