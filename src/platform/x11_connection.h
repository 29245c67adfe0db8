// The X11 display connection behind an SDL window, kept apart from the rest of the backend
// because Xlib's headers define macros that clash with ordinary names.
#pragma once

struct SDL_Window;

namespace tumbrix::platform {

// The file descriptor of the window's X connection, or -1 when it is not an X11 window.
int X11ConnectionOf(SDL_Window* window);
// Whether Xlib holds events already read from the connection.
bool X11EventsPending(SDL_Window* window);

}  // namespace tumbrix::platform
