#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "platform/screen.h"

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace tumbrix::bench {

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;

// Limits the wait for each character of the server's answer, not for the whole of it.
constexpr int kServerStartMilliseconds = 20000;

// The methods below are defined with Xlib's own types, so the aliases must name exactly the same
// ones.
static_assert(std::is_same_v<XWindow, Window> && std::is_same_v<XKeySym, KeySym>);

}  // namespace

Display11::Display11(const char* name) : display_(XOpenDisplay(name)) {
  if (!display_) {
    std::fprintf(stderr, "no X display: run under a virtual X server (bench/run does)\n");
    std::exit(1);
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "the X server has no XTest\n");
    std::exit(1);
  }
  root_ = DefaultRootWindow(display_);
  // A window may go away between a look at the tree and a look at the window.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

Display11::~Display11() { XCloseDisplay(display_); }

std::vector<Window> Display11::Viewable(const char* name) {
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> found;
  // A failed query gives an empty list, the same as no windows.
  if (!XQueryTree(display_, root_, &root_return, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    // The name first: most windows are told apart by it, in one request.
    if (name) {
      char* window_name = nullptr;
      const bool named = XFetchName(display_, children[i], &window_name) && window_name &&
                         std::string(window_name) == name;
      if (window_name) XFree(window_name);
      if (!named) continue;
    }
    XWindowAttributes attributes{};
    // A window that has gone makes this call fail and is skipped; with Xlib's default error
    // handler it would end the bench.
    if (XGetWindowAttributes(display_, children[i], &attributes) &&
        attributes.map_state == IsViewable)
      found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

std::optional<Window> Display11::Find(const char* name) {
  std::vector<Window> found = Viewable(name);
  if (found.empty()) return std::nullopt;
  // XQueryTree lists windows from the bottom of the stack up, so among several of the same name
  // this is the lowest.
  return found.front();
}

// The scale is the largest whole factor that fits both ways, and at least 1: for a 640 x 480
// picture, a window of 1920 x 1080 gives the smaller of 3 and 2, so 2.
void Display11::Use(Window window) {
  Window child = 0;
  XTranslateCoordinates(display_, window, root_, 0, 0, &left_, &top_, &child);
  XWindowAttributes attributes{};
  scale_ = XGetWindowAttributes(display_, window, &attributes)
               ? std::max(1, std::min(attributes.width / kScreenWidth,
                                      attributes.height / kScreenHeight))
               : 1;
}

std::uint32_t Display11::Pixel(int x, int y) {
  // Reads from the root window, so the result is what the screen shows there, even if another
  // window covers it. The point is the middle of the scaled block: at scale 2, x = 5 is read 11
  // pixels from the left edge.
  XImage* image = XGetImage(display_, root_, left_ + x * scale_ + scale_ / 2,
                            top_ + y * scale_ + scale_ / 2, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  const std::uint32_t value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return value;
}

std::vector<std::uint32_t> Display11::Area(int x, int y, int width, int height) {
  XImage* image = XGetImage(display_, root_, left_ + x * scale_, top_ + y * scale_,
                            static_cast<unsigned>(width * scale_),
                            static_cast<unsigned>(height * scale_), AllPlanes, ZPixmap);
  std::vector<std::uint32_t> area;
  if (!image) return area;
  area.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      area.push_back(static_cast<std::uint32_t>(XGetPixel(image, column * scale_ + scale_ / 2,
                                                          row * scale_ + scale_ / 2)) &
                     0xFFFFFF);
  XDestroyImage(image);
  return area;
}

// Returns -1 when the screen cannot be read, so only 0 means a match. The points start half a step
// in: with step 7 they are 3, 10, 17 and so on, 91 x 69 points for a 640 x 480 picture.
int Display11::Differing(const std::vector<std::uint32_t>& expected, int step) {
  XImage* image =
      XGetImage(display_, root_, left_, top_, static_cast<unsigned>(kScreenWidth * scale_),
                static_cast<unsigned>(kScreenHeight * scale_), AllPlanes, ZPixmap);
  if (!image) return -1;
  int differing = 0;
  for (int y = step / 2; y < kScreenHeight; y += step) {
    for (int x = step / 2; x < kScreenWidth; x += step) {
      const std::uint32_t shown = static_cast<std::uint32_t>(XGetPixel(
                                      image, x * scale_ + scale_ / 2, y * scale_ + scale_ / 2)) &
                                  0xFFFFFF;
      differing += shown != expected[static_cast<std::size_t>(y * kScreenWidth + x)];
    }
  }
  XDestroyImage(image);
  return differing;
}

void Display11::MovePointer(int x, int y) {
  XTestFakeMotionEvent(display_, -1, left_ + x * scale_ + scale_ / 2,
                       top_ + y * scale_ + scale_ / 2, CurrentTime);
  // Xlib buffers requests; without the flush the event could sit here while the caller waits for
  // its effect.
  XFlush(display_);
}

void Display11::Click(unsigned button) {
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XFlush(display_);
}

void Display11::Key(KeySym key) {
  const KeyCode code = XKeysymToKeycode(display_, key);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
}

// XSync waits until the server has handled the request, so a key sent next goes to the new focus.
void Display11::Focus(Window window) {
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

void Display11::RequestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

VirtualDisplay::VirtualDisplay(int width, int height) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(pipe_ends[0]);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    // The write end stays open across exec, and the server writes the display number it picked to
    // it.
    const std::string fd = std::to_string(pipe_ends[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  // The number arrives once the server takes connections; an end of file means it failed,
  // and a server that says nothing in time counts as failed too.
  std::string number;
  pollfd ready{pipe_ends[0], POLLIN, 0};
  // Read up to the line end: "99" and a newline give the name ":99". If the fork failed, nothing
  // is read.
  for (char c = 0; pid_ > 0 && ::poll(&ready, 1, kServerStartMilliseconds) == 1 &&
                   ::read(pipe_ends[0], &c, 1) == 1 && c != '\n';)
    number += c;
  ::close(pipe_ends[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  // A failed fork leaves -1, and kill with -1 would signal all processes the user may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace tumbrix::bench
