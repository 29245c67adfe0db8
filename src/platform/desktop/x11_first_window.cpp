#include "platform/desktop/x11_first_window.h"

#include "platform/input_state.h"
#include "platform/keystroke.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace tumbrix::platform {
namespace {

// What the window listens to on this connection for the whole game.
// Focus changes too: a key released while another window has the focus sends no release here.
constexpr long kInputMask =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | StructureNotifyMask | FocusChangeMask;

// The class SDL gives its own windows: its variable's, else the program's file name.
std::string WindowClass() {
  if (const char* name = std::getenv("SDL_VIDEO_X11_WMCLASS"); name && *name) return name;
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    // readlink writes no terminating zero, so the string is built from the length.
    const std::string program(path, static_cast<std::size_t>(length));
    // "/usr/games/tumbrix" has its last slash at 10, so the name starts at 11. Without a slash,
    // npos + 1 wraps to 0 and the whole string is kept.
    return program.substr(program.rfind('/') + 1);
  }
  return "tumbrix";
}

// The keys without a character.
struct Extended {
  KeySym code;
  Key key;
};
constexpr Extended kExtendedKeys[] = {
    {XK_F1, Key::F1},         {XK_F2, Key::F2},         {XK_F3, Key::F3},
    {XK_F4, Key::F4},         {XK_F5, Key::F5},         {XK_F6, Key::F6},
    {XK_F7, Key::F7},         {XK_F8, Key::F8},         {XK_F9, Key::F9},
    {XK_F10, Key::F10},       {XK_F11, Key::F11},       {XK_F12, Key::F12},
    {XK_Home, Key::Home},     {XK_Up, Key::Up},         {XK_Prior, Key::PageUp},
    {XK_Left, Key::Left},     {XK_Right, Key::Right},   {XK_End, Key::End},
    {XK_Down, Key::Down},     {XK_Next, Key::PageDown}, {XK_Insert, Key::Insert},
    {XK_Delete, Key::Delete},
};

// The key as SDL names it (by its sym without Shift, letters in lower case), as the shared rules
// name it.
Keystroke Named(KeySym key) {
  Keystroke press;
  if (key >= XK_a && key <= XK_z) press.letter = static_cast<char>('a' + (key - XK_a));
  if (key == XK_Escape) press.kind = Keystroke::Kind::kEscape;
  if (key == XK_Return || key == XK_KP_Enter) press.kind = Keystroke::Kind::kEnter;
  if (key == XK_BackSpace) press.kind = Keystroke::Kind::kBackspace;
  if (key == XK_Tab || key == XK_ISO_Left_Tab) press.kind = Keystroke::Kind::kTab;
  for (const Extended& extended : kExtendedKeys) {
    if (extended.code != key) continue;
    press.kind = Keystroke::Kind::kExtended;
    press.extended = extended.key;
  }
  return press;
}

}  // namespace

std::unique_ptr<X11FirstWindow> X11FirstWindow::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  const int screen = DefaultScreen(display);
  const Visual* visual = DefaultVisual(display, screen);
  // 0xRRGGBB is the pixel value itself only on the common 24-bit true-colour visual.
  if (DefaultDepth(display, screen) != 24 || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    // No object owns the display yet, so it has to be closed by hand here.
    XCloseDisplay(display);
    return nullptr;
  }
  // A held key's repeats come as presses alone, as SDL asks for them on its own connection.
  Bool detectable = False;
  // The setting belongs to this connection alone. Without it a release would come before each
  // repeat, clear the key in keys_down_ and make the repeat look like a new press.
  XkbSetDetectableAutoRepeat(display, True, &detectable);
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<X11FirstWindow>(new X11FirstWindow(display));
}

X11FirstWindow::~X11FirstWindow() {
  // window_ is still 0 when Create never ran. The window goes with this object, so whoever took it
  // over must be done with it by then.
  if (window_) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

void X11FirstWindow::UsableSize(int& width, int& height) const {
  const int screen = DefaultScreen(display_);
  width = DisplayWidth(display_, screen);
  height = DisplayHeight(display_, screen);
  // True means the atom is looked up but not created: None says no client has ever named it, so
  // the screen's size stands.
  const Atom work_area = XInternAtom(display_, "_NET_WORKAREA", True);
  if (work_area == None) return;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // The length 4 counts 32-bit units, enough for the first desktop's rectangle. Xlib hands format
  // 32 data over as an array of long, even where long has 64 bits.
  if (XGetWindowProperty(display_, RootWindow(display_, screen), work_area, 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count >= 4) {
    const long* area = reinterpret_cast<const long*>(data);  // x, y, width, height
    if (area[2] > 0 && area[3] > 0) {
      width = static_cast<int>(area[2]);
      height = static_cast<int>(area[3]);
    }
  }
  // Outside the test above, because data may have been allocated for a property that failed it.
  if (data) XFree(data);
}

void X11FirstWindow::Create(int width, int height, const char* title) {
  const int screen = DefaultScreen(display_);
  int usable_width = 0;
  int usable_height = 0;
  UsableSize(usable_width, usable_height);
  const int left = std::max(0, (usable_width - width) / 2);
  const int top = std::max(0, (usable_height - height) / 2);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), left, top,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0,
                                BlackPixel(display_, screen));
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize | USPosition;
  size.x = left;
  size.y = top;
  size.min_width = size.max_width = width;
  size.min_height = size.max_height = height;
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  std::string name = WindowClass();
  XClassHint class_hint{name.data(), name.data()};
  XSetWMProperties(display_, window_, nullptr, nullptr, nullptr, 0, &size, &hints, &class_hint);
  SetTitle(title);
  const long pid = ::getpid();
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  const Atom normal = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(&normal), 1);
  // Compositing off for a normal window, as SDL asks for its own.
  const long bypass_compositor = 1;
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_BYPASS_COMPOSITOR", False),
                  XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&bypass_compositor), 1);
  protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  take_focus_ = XInternAtom(display_, "WM_TAKE_FOCUS", False);
  ping_ = XInternAtom(display_, "_NET_WM_PING", False);
  Atom protocols[] = {delete_window_, take_focus_, ping_};
  XSetWMProtocols(display_, window_, protocols, 3);
  XSelectInput(display_, window_, kInputMask);
}

void X11FirstWindow::SetTitle(const char* title) {
  if (window_ == 0) return;
  XStoreName(display_, window_, title);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  const Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
  XChangeProperty(display_, window_, net_name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::char_traits<char>::length(title)));
  XFlush(display_);
}

void X11FirstWindow::DeliverInputTo(InputState& input, std::function<ViewPlacement()> placement) {
  // Only the address is kept: the input state must outlive the last ReadEvents.
  input_ = &input;
  placement_ = std::move(placement);
}

bool PaintX11Background(_XDisplay* display, unsigned long x_window,
                        std::span<const std::uint32_t> frame, int width, int height, int scale) {
  // The loops below trust width and height, so a frame with too few pixels is refused here; spare
  // pixels at its end are ignored.
  if (scale < 1 || frame.size() < std::size_t(width) * height) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, x_window, &attributes)) return false;
  const Visual* visual = attributes.visual;
  // 0xRRGGBB is the pixel value itself only on the common 24-bit true-colour visual.
  if (attributes.depth < 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF)
    return false;
  const int scaled_width = width * scale;
  const int scaled_height = height * scale;
  // The bits above the depth are ignored, so an unscaled frame goes as it is.
  std::vector<std::uint32_t> scaled;
  const std::uint32_t* pixels = frame.data();
  if (scale > 1) {
    scaled.resize(std::size_t(scaled_width) * scaled_height);
    for (int y = 0; y < scaled_height; ++y) {
      // Each pixel becomes a scale x scale block. With scale 3, rows 3, 4 and 5 all read source
      // row 1, and column 7 takes source pixel 2.
      const std::uint32_t* source = &frame[std::size_t(y / scale) * width];
      std::uint32_t* row = &scaled[std::size_t(y) * scaled_width];
      for (int x = 0; x < scaled_width; ++x) row[x] = source[x / scale];
    }
    pixels = scaled.data();
  }
  // Xlib only reads the pixels of an image it is given to put.
  XImage* image = XCreateImage(display, attributes.visual, attributes.depth, ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)),
                               static_cast<unsigned>(scaled_width),
                               static_cast<unsigned>(scaled_height), 32, 0);
  if (!image) return false;
  // A background pixmap must have the window's own depth, or the server refuses it. A window
  // larger than the picture would show it tiled.
  const Pixmap pixmap =
      XCreatePixmap(display, x_window, static_cast<unsigned>(scaled_width),
                    static_cast<unsigned>(scaled_height), static_cast<unsigned>(attributes.depth));
  GC context = XCreateGC(display, pixmap, 0, nullptr);
  // The pixels are copied into requests before this returns, so `scaled` may go when the function
  // ends.
  XPutImage(display, pixmap, context, image, 0, 0, 0, 0, static_cast<unsigned>(scaled_width),
            static_cast<unsigned>(scaled_height));
  XFreeGC(display, context);
  image->data = nullptr;  // the pixels are not Xlib's to free
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(display, x_window, pixmap);
  XFreePixmap(display, pixmap);  // the window keeps it as long as it needs it
  return true;
}

void X11FirstWindow::Show(std::span<const std::uint32_t> frame, int width, int height, int scale) {
  // Painted before mapping, so the first thing shown is the picture. A failure is passed over: the
  // window then comes up in the black that Create gave it.
  PaintX11Background(display_, window_, frame, width, height, scale);
  XMapWindow(display_, window_);
  XFlush(display_);
}

bool X11FirstWindow::Viewable() {
  XWindowAttributes attributes{};
  // Asks the server, so the answer does not depend on events still unread. IsViewable needs the
  // window and all its ancestors mapped, so a mapped window inside an unmapped frame does not
  // count.
  return XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable;
}

bool X11FirstWindow::ReadEvents() {
  bool input = false;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    // HandleEvent stands on the left so that it runs for every event, even once input is true.
    input = HandleEvent(event) || input;
  }
  return input;
}

// Only `work` moves to the other thread; this window's Xlib calls stay on the caller's. `work`
// must not throw, since an exception leaving a thread ends the program.
void X11FirstWindow::RunWhileAnswering(const std::function<void()>& work) {
  int done[2];
  if (pipe(done) != 0) {
    // Without a pipe the work still gets done, but the window answers nothing meanwhile.
    work();
    return;
  }
  std::thread worker([&] {
    work();
    const char byte = 1;
    // The byte wakes the poll below, which has no timeout and would otherwise sleep until the next
    // X event.
    [[maybe_unused]] const ssize_t written = write(done[1], &byte, 1);
  });
  while (true) {
    // Must come before the poll: events Xlib has already read into its queue no longer make the
    // descriptor readable.
    ReadEvents();
    pollfd readable[2] = {{ConnectionNumber(display_), POLLIN, 0}, {done[0], POLLIN, 0}};
    // A signal only sends the loop round again. Any other failure ends the answering, and the join
    // below still waits for the work.
    if (poll(readable, 2, -1) < 0 && errno != EINTR) break;
    if (readable[1].revents != 0) break;
  }
  // Joined before the pipe is closed, so the worker never writes to a closed descriptor.
  worker.join();
  close(done[0]);
  close(done[1]);
  // Takes what came between the last read and the end of the work.
  ReadEvents();
}

// QueuedAlready neither flushes nor reads the connection. A caller about to sleep on connection()
// needs this look, because queued events would not wake it.
bool X11FirstWindow::EventsQueued() { return XEventsQueued(display_, QueuedAlready) > 0; }

bool X11FirstWindow::TakeFullScreenRequest() {
  const bool requested = full_screen_requested_;
  // Reading clears the flag, so several presses between two looks count as one request.
  full_screen_requested_ = false;
  return requested;
}

bool X11FirstWindow::HandleEvent(const XEvent& event) {
  switch (event.type) {
    case ClientMessage: {
      const XClientMessageEvent& message = event.xclient;
      if (message.message_type != protocols_ || message.format != 32) return false;
      const auto protocol = static_cast<unsigned long>(message.data.l[0]);
      if (protocol == ping_) {
        // Back to the root window: the window manager sees the game is alive.
        XEvent answer = event;
        answer.xclient.window = DefaultRootWindow(display_);
        XSendEvent(display_, answer.xclient.window, False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &answer);
        XFlush(display_);
        return false;
      }
      if (protocol == take_focus_) {
        XSetInputFocus(display_, window_, RevertToParent, static_cast<Time>(message.data.l[1]));
        XFlush(display_);
        return false;
      }
      if (protocol == delete_window_ && input_) {
        input_->keys.Close();
        return true;
      }
      return false;
    }
    case ButtonPress: {
      const int button = event.xbutton.button == Button1   ? kLeftButton
                         : event.xbutton.button == Button3 ? kRightButton
                                                           : -1;
      if (button < 0 || !input_) return false;
      const ViewPlacement view = placement_ ? placement_() : ViewPlacement{};
      input_->pointer.Press(button, view.ScreenX(event.xbutton.x), view.ScreenY(event.xbutton.y));
      return true;
    }
    case KeyPress:
      return HandleKeyPress(event);
    case KeyRelease:
      keys_down_.reset(event.xkey.keycode & 0xFF);
      return false;
    case FocusOut:
      // Its release may go elsewhere: the next press of a key held now is a new one.
      keys_down_.reset();
      return false;
    default:
      return false;
  }
}

bool X11FirstWindow::HandleKeyPress(XEvent event) {
  const unsigned code = event.xkey.keycode & 0xFF;
  const bool repeat = keys_down_.test(code);
  keys_down_.set(code);
  if (!input_) return false;
  Keystroke press = Named(XLookupKeysym(&event.xkey, 0));
  press.alt = (event.xkey.state & Mod1Mask) != 0;
  press.ctrl = (event.xkey.state & ControlMask) != 0;
  press.repeat = repeat;
  const KeystrokeOutcome outcome = TakeKeystroke(press, input_->keys);
  if (outcome == KeystrokeOutcome::kFullScreen) {
    if (!repeat) full_screen_requested_ = true;
    return false;
  }
  bool taken = outcome == KeystrokeOutcome::kQueued;
  // The characters it types, as SDL's text input gives them: control codes are not text.
  char text[32];
  KeySym typed = NoSymbol;
  const int length = XLookupString(&event.xkey, text, sizeof text, &typed, nullptr);
  if (length > 0)
    taken =
        input_->keys.PushText(std::string_view(text, static_cast<std::size_t>(length)), repeat) ||
        taken;
  return taken;
}

int X11FirstWindow::connection() const { return ConnectionNumber(display_); }

void X11FirstWindow::ClearBackground() {
  // The background belongs to the window and not to a connection, so clearing it here also holds
  // for SDL's drawing.
  XSetWindowBackgroundPixmap(display_, window_, None);
  XFlush(display_);
}

}  // namespace tumbrix::platform
