// The test's own X client, for what xdotool cannot do: ask a window to close as a window
// manager does, and hold the display while the pointer waits for a window to come up under it
// (a server with no client left resets itself, pointer and all).
#pragma once

#include <string>

struct _XDisplay;

namespace tumbrix::testing {

class X11TestClient {
 public:
  X11TestClient();  // on $DISPLAY
  ~X11TestClient();
  X11TestClient(const X11TestClient&) = delete;
  X11TestClient& operator=(const X11TestClient&) = delete;

  bool connected() const { return display_ != nullptr; }
  int display_width() const;
  int display_height() const;
  // Moves the pointer to a point of the screen.
  void MovePointer(int x, int y);
  // The WM_DELETE_WINDOW message a window manager sends for the close box, to whichever client
  // made the window. `window` as xdotool names it (decimal); false when it could not be sent.
  bool AskWindowToClose(const std::string& window);

 private:
  _XDisplay* display_;
};

}  // namespace tumbrix::testing
