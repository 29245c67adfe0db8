// Desktop-internal: the game's window. It starts SDL's video (or, on X11, first maps a window of
// Xlib's own, which SDL takes over), makes the window hidden, shows it with the first picture,
// and decides when and how much of the drawing each present shows; the presenter of its drawing
// path does the drawing.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/desktop/monotonic_clock.h"
#include "platform/desktop/presenter.h"
#include "platform/desktop/sdl_library.h"
#include "platform/desktop/x11_connection.h"
#include "platform/desktop/x11_first_window.h"
#include "platform/platform.h"

namespace tumbrix::platform {

// A player who names a renderer through SDL's own variables gets it; everyone else gets the
// window framebuffer, which needs no GPU context for a 16-colour picture.
bool PlayerChoseRenderer();

class DesktopWindow {
 public:
  // A present with no limit on the time it may take.
  static constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

  explicit DesktopWindow(const MonotonicClock& clock);
  // The first window goes with it, after SDL has quit: SDL leaves a window it did not make to
  // its maker.
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Whether there is a display to show a window on.
  bool has_display() const { return video_; }
  // Whether SDL's video runs: before the takeover of the first window it does not.
  bool sdl_started() const { return sdl_video_; }
  // On X11, the connection an idle wait may sleep on; -1 elsewhere.
  int x11_connection() const { return x11_connection_; }
  // Whether Xlib holds events on that connection already read from it.
  bool x11_events_pending() const { return X11EventsPending(window_); }
  // The window Xlib made on X11, until the game ends; none elsewhere.
  X11FirstWindow* first_window() { return first_window_.get(); }

  // SDL's window and its drawing, gone before SDL quits.
  void DestroySdlWindow();
  // Makes the window, hidden: a display that cannot show it fails at start-up.
  void Make();
  bool made() const { return window_ || (first_window_ && first_window_->window() != 0); }
  void SetPointerVisible(bool visible);
  // The title now, or as the window is made.
  void SetTitle(std::string_view title);
  // Shows what was drawn, as much of it as fits before `deadline_seconds`: frames are skipped,
  // never ticks; what is left shows in a later present. The first present shows the window.
  void Present(Screen& screen, double deadline_seconds);
  // When the next present may go out, where the last one had to wait for the display's refresh.
  bool present_waits_for_refresh() const { return present_waits_for_refresh_; }
  double next_refresh_seconds() const { return last_present_seconds_ + present_interval_seconds_; }
  // Fails the start-up when the window has not appeared within its time.
  void CheckAppeared();

  // What the window's events tell it.
  void Exposed();
  void Resized() { whole_picture_due_ = true; }
  void ToggleFullScreen();
  // Where the picture lies in the window, to turn window pixels into screen pixels.
  ViewPlacement placement() const;
  // The same for SDL's pointer events, which a renderer places itself.
  ViewPlacement sdl_event_placement() const;

 private:
  // SDL's video, started where the constructor leaves it for later.
  void StartSdlVideo();
  // The window Xlib made and mapped, taken over by SDL.
  void TakeOverFirstWindow();
  // The window's way of drawing, once SDL has a window: its framebuffer, else a renderer.
  void ChooseDrawPath();
  void ShowFirstTime(const Screen& screen, double now);

  const MonotonicClock& clock_;
  bool video_ = false;
  bool sdl_video_ = false;
  // SDL's video driver is X11: the Xlib extras may be used.
  bool x11_driver_ = false;
  // On X11 the window is made and shown by Xlib before SDL2 is even loaded; SDL takes it over
  // right after it is shown. Until then SDL is not called.
  std::unique_ptr<X11FirstWindow> first_window_;
  // The first window's background still holds the first picture.
  bool first_background_set_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  int window_scale_ = 1;
  // On X11 an idle wait sleeps on the display connection itself, which costs less per wake
  // than a full look at SDL's event sources.
  int x11_connection_ = -1;
  bool pointer_visible_ = false;
  std::string title_ = "Tumbrix";

  bool shown_ = false;
  bool window_appeared_ = false;
  double show_deadline_seconds_ = 0;
  // Drawn but not yet shown, in screen pixels: what a skipped or partial present left over.
  ScreenArea unshown_area_;
  bool whole_picture_due_ = true;  // exposed, resized, or a new surface
  double present_interval_seconds_ = 1.0 / 60;
  double last_present_seconds_ = -1;
  bool present_waits_for_refresh_ = false;
  // What showing one display pixel has cost, as learnt from large presents.
  double present_seconds_per_pixel_ = 0;
};

}  // namespace tumbrix::platform
