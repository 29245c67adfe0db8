// What the backend does through Xlib on an SDL window's X11 connection: waits on it, paints the
// window's background, listens to a window SDL took over. Kept apart from the rest of the
// backend because Xlib's headers define macros that clash with ordinary names. A build without
// Xlib links x11_absent.cpp instead, where no window is an X11 one: X11ConnectionOf answers -1,
// SetX11Background false, and the rest does nothing.
#pragma once

#include <cstdint>
#include <span>

struct SDL_Window;

namespace tumbrix::platform {

// The file descriptor of the window's X connection, or -1 when it is not an X11 window.
int X11ConnectionOf(SDL_Window* window);
// Whether Xlib holds events already read from the connection.
bool X11EventsPending(SDL_Window* window);
// Sleeps until either X connection has input (-1: none), `wake_descriptor` turns readable (-1:
// none) or `timeout_ms` has passed; a signal cuts it short.
void WaitForX11Input(int connection, int other_connection, int wake_descriptor, int timeout_ms);
// Makes the X server paint `frame` (width x height pixels, 0xRRGGBB) scaled by `scale` as the
// window's background, so that the window shows it the moment it is mapped. False where that
// cannot be done (not X11, an unusual visual): the window then shows what the server gives it.
bool SetX11Background(SDL_Window* window, std::span<const std::uint32_t> frame, int width,
                      int height, int scale);
// SDL listens to a window it did not make only for what it is told to: what it needs to draw in
// it and to know its state, on its own connection.
void ListenToTakenOverWindow(SDL_Window* window);
// Leaves the window's background to its drawing again and lets the server free the picture.
void ClearX11Background(SDL_Window* window);

}  // namespace tumbrix::platform
