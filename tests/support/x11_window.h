// A window on the X display as a window manager sees it: its state, where it is, and the
// request to close it that a manager sends when the player clicks the close button.
#pragma once

#include <string>
#include <vector>

namespace tumbrix::testing {

// The first window whose title is exactly `title`; 0 when there is none.
unsigned long FindWindow(const std::string& title);

// A top-level window and where it is on the display.
struct WindowPlace {
  std::string id;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};
// The top-level windows titled exactly `name` (as xdotool finds them), with where they are; with
// `shown_only`, those mapped now.
std::vector<WindowPlace> WindowsNamed(const std::string& name, bool shown_only = false);

// Whether the window's _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN.
bool MarkedFullScreen(unsigned long window);

// Gives the keyboard back to whichever window is under the pointer, as on a fresh display. A
// display that outlives a window which had the focus keeps it on no window at all, and keys
// sent through XTest then go nowhere.
bool LetFocusFollowThePointer();

// The keys the X server holds down now, by name ("Return"); a key number where it has no name.
// A key pressed through XTest whose release went elsewhere stays down, and its repeats reach
// every window that takes the focus later.
std::vector<std::string> KeysHeld();

// Sends WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager does; false when it cannot.
bool SendCloseRequest(unsigned long window);

}  // namespace tumbrix::testing
