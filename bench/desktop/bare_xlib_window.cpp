// The least any X11 program does to show a picture: Xlib alone opens a 640 x 480 window, maps
// it and puts one image of a raw ARGB file into it, then waits for the window to close. The
// floor under every start-up to a mapped window.
#include <cstdint>
#include <cstdio>
#include <vector>

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s picture.argb\n", argv[0]);
    return 2;
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) return 1;
  const std::size_t read = std::fread(pixels.data(), sizeof(std::uint32_t), pixels.size(), file);
  std::fclose(file);
  if (read != pixels.size()) return 1;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  if (DefaultDepth(display, screen) < 24) return 1;
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
  XStoreName(display, window, "Tumbrix");
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &delete_window, 1);
  XSelectInput(display, window, ExposureMask);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), kWidth, kHeight, 32, 0);
  if (!image) return 1;
  GC context = XCreateGC(display, window, 0, nullptr);
  XMapWindow(display, window);
  XPutImage(display, window, context, image, 0, 0, 0, 0, kWidth, kHeight);
  XFlush(display);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0)
      XPutImage(display, window, context, image, 0, 0, 0, 0, kWidth, kHeight);
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == delete_window)
      break;
  }
  image->data = nullptr;  // the pixels are the vector's
  XDestroyImage(image);
  XFreeGC(display, context);
  XCloseDisplay(display);
  return 0;
}
