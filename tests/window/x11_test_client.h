// The test's own X client: it puts the pointer where a window is still to come up, tells the
// display's size, sees windows mapped, sends keys and presses through XTest the moment a window
// is mapped, and pings a window as a window manager does.
#pragma once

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
  // The next top-level window mapped since this client was made, or 0 after `timeout_seconds`.
  unsigned long NextMappedWindow(double timeout_seconds);
  // Presses and releases a key (by its X name, "space") or a pointer button, through XTest.
  void TapKey(const char* key_name);
  void Click(int button);
  // Sends the window manager's _NET_WM_PING to `window` and waits for the answer on the root
  // window; false when none came within `timeout_seconds`.
  bool PingAnswered(unsigned long window, double timeout_seconds);

 private:
  _XDisplay* display_;
};

}  // namespace tumbrix::testing
