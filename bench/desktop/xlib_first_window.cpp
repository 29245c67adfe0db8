// What an SDL2 program could gain on X11 by mapping its window before SDL is loaded: Xlib alone
// makes the window with the picture as its background and maps it; only then is SDL2 loaded
// (dlopen) and started, and it takes the window over. Linked without SDL, so none of SDL's
// libraries load before the window is up. Shows a raw 640 x 480 ARGB file and waits for the
// window to close.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <vector>

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

template <typename Function>
Function Find(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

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
  const int left = (DisplayWidth(display, screen) - kWidth) / 2;
  const int top = (DisplayHeight(display, screen) - kHeight) / 2;
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), left, top, kWidth,
                                            kHeight, 0, 0, 0);
  XStoreName(display, window, "Tumbrix");
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &delete_window, 1);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), kWidth, kHeight, 32, 0);
  if (!image) return 1;
  const Pixmap pixmap = XCreatePixmap(display, window, kWidth, kHeight, 24);
  GC context = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, context, image, 0, 0, 0, 0, kWidth, kHeight);
  XFreeGC(display, context);
  image->data = nullptr;  // the pixels are the vector's
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(display, window, pixmap);
  XFreePixmap(display, pixmap);
  XMapWindow(display, window);
  XFlush(display);

  // Now SDL, for everything after the first sight.
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!sdl) return 1;
  const auto init = Find<decltype(&SDL_Init)>(sdl, "SDL_Init");
  const auto create_from = Find<decltype(&SDL_CreateWindowFrom)>(sdl, "SDL_CreateWindowFrom");
  const auto wait_event = Find<decltype(&SDL_WaitEvent)>(sdl, "SDL_WaitEvent");
  const auto quit = Find<decltype(&SDL_Quit)>(sdl, "SDL_Quit");
  if (!init || !create_from || !wait_event || !quit || init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* taken_over = create_from(reinterpret_cast<void*>(window));
  if (!taken_over) return 1;
  for (SDL_Event event; wait_event(&event) && event.type != SDL_QUIT;) {
  }
  quit();
  XCloseDisplay(display);
  return 0;
}
