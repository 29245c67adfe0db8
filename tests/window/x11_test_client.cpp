/*
 * Drives and watches an X display over one connection, which every method uses and which may be
 * null when no display could be opened; the methods then do nothing, or return 0 or false. Input
 * is sent as a request followed by XSync, so the server has processed it when the call returns.
 * Waiting methods share NextEvent, which reads the connection's single event queue and relies on
 * the root window selection made in the constructor.
 */
#include "x11_test_client.h"

#include <poll.h>

#include <chrono>

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tumbrix::testing {
namespace {

// Waits for the next event on the connection that `wanted` accepts; false after the deadline.
template <typename Accept>
bool NextEvent(Display* display, double timeout_seconds, XEvent& event, Accept wanted) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  while (true) {
    // The queue is drained before polling, since events Xlib has already read no longer make the
    // socket readable. Events that `wanted` rejects are dropped for good: a window mapped while a
    // ping is awaited is not reported by a later NextMappedWindow.
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (wanted(event)) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    // Whole milliseconds only: with 0.0005 seconds, `left` is 0, so the queue is looked through
    // once and nothing is waited for.
    if (left <= 0) return false;
    pollfd readable{ConnectionNumber(display), POLLIN, 0};
    poll(&readable, 1, static_cast<int>(left));
  }
}

}  // namespace

X11TestClient::X11TestClient() : display_(XOpenDisplay(nullptr)) {
  // Windows mapped, and messages sent to the root window, from now on.
  if (display_) {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
}

X11TestClient::~X11TestClient() {
  if (display_) XCloseDisplay(display_);
}

int X11TestClient::display_width() const {
  return display_ ? DisplayWidth(display_, DefaultScreen(display_)) : 0;
}

int X11TestClient::display_height() const {
  return display_ ? DisplayHeight(display_, DefaultScreen(display_)) : 0;
}

void X11TestClient::MovePointer(int x, int y) {
  if (!display_) return;
  // With no source window and the root as destination, x and y are absolute positions on the root
  // window.
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
  XSync(display_, False);
}

unsigned long X11TestClient::NextMappedWindow(double timeout_seconds) {
  if (!display_) return 0;
  XEvent event;
  const Window root = DefaultRootWindow(display_);
  if (!NextEvent(display_, timeout_seconds, event, [&](const XEvent& seen) {
        return seen.type == MapNotify && seen.xmap.event == root;
      }))
    return 0;
  return event.xmap.window;
}

void X11TestClient::TapKey(const char* key_name) {
  if (!display_) return;
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(key_name));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

// The press lands wherever the pointer is, so MovePointer has to come first.
void X11TestClient::Click(int button) {
  if (!display_) return;
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  XSync(display_, False);
}

bool X11TestClient::PingAnswered(unsigned long window, double timeout_seconds) {
  if (!display_) return false;
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
  // A stamp of this ping's own, to tell its answer from an earlier one.
  static long stamp = 1000;
  // The first ping carries 1001, the next 1002; the count is shared by all clients in the process.
  ++stamp;
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = protocols;
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(ping);
  message.xclient.data.l[1] = stamp;
  message.xclient.data.l[2] = static_cast<long>(window);
  // An empty event mask makes the server deliver the message to the client that created `window`.
  XSendEvent(display_, window, False, NoEventMask, &message);
  XSync(display_, False);
  const Window root = DefaultRootWindow(display_);
  XEvent answer;
  return NextEvent(display_, timeout_seconds, answer, [&](const XEvent& seen) {
    // The answer is the same message readdressed to the root window, so the pinged window is
    // recognised by data.l[2].
    return seen.type == ClientMessage && seen.xclient.window == root &&
           seen.xclient.message_type == protocols &&
           static_cast<Atom>(seen.xclient.data.l[0]) == ping && seen.xclient.data.l[1] == stamp &&
           static_cast<Window>(seen.xclient.data.l[2]) == window;
  });
}

}  // namespace tumbrix::testing
