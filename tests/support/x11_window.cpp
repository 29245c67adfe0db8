#include "support/x11_window.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <memory>
#include <sstream>

#include "support/waiting.h"

namespace tumbrix::testing {

namespace {

// A connection of its own for each question, so that no state outlives a test.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, DisplayCloser>;

// A failed open leaves the pointer null, and unique_ptr then skips the closer.
Connection Connect() { return Connection(XOpenDisplay(nullptr)); }

// Searches depth first, testing each child before its descendants; the parent itself is not
// tested. A result of 0 stands for no match and for a failed query alike.
Window FindByTitle(Display* display, Window parent, const std::string& title) {
  Window root_return = 0, parent_return = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
    if (found == 0) found = FindByTitle(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

unsigned long FindWindow(const std::string& title) {
  Connection display = Connect();
  if (!display) return 0;
  return FindByTitle(display.get(), DefaultRootWindow(display.get()), title);
}

std::vector<WindowPlace> WindowsNamed(const std::string& name, bool shown_only) {
  std::vector<WindowPlace> places;
  std::istringstream ids(Output(std::string("xdotool search ") +
                                (shown_only ? "--onlyvisible " : "") + "--name '^" + name +
                                "$' 2>/dev/null"));
  for (std::string id; std::getline(ids, id);) {
    WindowPlace place{id};
    std::istringstream geometry(Output("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) place.left = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) place.top = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) place.width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) place.height = std::stoi(line.substr(7));
    }
    if (place.width > 0) places.push_back(place);
  }
  return places;
}

bool MarkedFullScreen(unsigned long window) {
  Connection display = Connect();
  if (!display) return false;
  const Atom state = XInternAtom(display.get(), "_NET_WM_STATE", False);
  const Atom full_screen = XInternAtom(display.get(), "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads at most 64 atoms. A window without the property is no error: the call succeeds with
  // format 0, and the result stays false.
  if (XGetWindowProperty(display.get(), window, state, 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) != Success)
    return false;
  bool marked = false;
  if (data != nullptr && format == 32) {
    // Xlib hands out format 32 items as longs, even where a long has 64 bits, so they can be read
    // as Atom.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) marked = marked || atoms[i] == full_screen;
  }
  if (data != nullptr) XFree(data);
  return marked;
}

bool LetFocusFollowThePointer() {
  Connection display = Connect();
  if (!display) return false;
  XSetInputFocus(display.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
  // XSync waits until the server has handled the request, so keys can be sent right after.
  XSync(display.get(), False);
  return true;
}

std::vector<std::string> KeysHeld() {
  std::vector<std::string> held;
  Connection display = Connect();
  // The answer is not empty, so a test that expects no held keys fails when there is no display.
  if (!display) return {"(no display)"};
  std::array<char, 32> bits{};
  XQueryKeymap(display.get(), bits.data());
  for (int code = 0; code < 256; ++code) {
    // One bit per key code: code 36 is bit 4 of byte 4.
    if ((bits[static_cast<std::size_t>(code / 8)] & (1 << (code % 8))) == 0) continue;
    const KeySym symbol = XkbKeycodeToKeysym(display.get(), static_cast<KeyCode>(code), 0, 0);
    const char* name = symbol != NoSymbol ? XKeysymToString(symbol) : nullptr;
    held.push_back(name != nullptr ? name : "key " + std::to_string(code));
  }
  return held;
}

bool SendCloseRequest(unsigned long window) {
  Connection display = Connect();
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display.get(), window, False, NoEventMask, &event) == 0) return false;
  XSync(display.get(), False);
  // True says that the request was sent, not that the window has closed.
  return true;
}

}  // namespace tumbrix::testing
