// A weston module that gives a headless compositor the seat every desktop has: a pointer and a
// keyboard. SDL's Wayland driver expects a seat and cannot start without one.
extern "C" {
#include <libweston/libweston.h>

// Exported by libweston, though its public header leaves them out.
void weston_seat_init(weston_seat* seat, weston_compositor* compositor, const char* seat_name);
int weston_seat_init_pointer(weston_seat* seat);
int weston_seat_init_keyboard(weston_seat* seat, xkb_keymap* keymap);

WL_EXPORT int wet_module_init(weston_compositor* compositor, int* argc, char* argv[]);
}

int wet_module_init(weston_compositor* compositor, int* /*argc*/, char* /*argv*/[]) {
  // Lives as long as the compositor, which has no hook for a module's end.
  auto* seat = new weston_seat{};
  weston_seat_init(seat, compositor, "default");
  if (weston_seat_init_pointer(seat) < 0) return -1;
  return weston_seat_init_keyboard(seat, nullptr) < 0 ? -1 : 0;
}
