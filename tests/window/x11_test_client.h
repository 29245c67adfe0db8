// The test's own X client: it puts the pointer where a window is still to come up, and tells
// the display's size.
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

 private:
  _XDisplay* display_;
};

}  // namespace tumbrix::testing
