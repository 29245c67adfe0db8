// Desktop-internal: how the picture reaches the window. One presenter per drawing path: the
// window framebuffer on the CPU (framebuffer_presenter.*) or a renderer (renderer_presenter.*).
// The window (desktop_window.*) decides when and how much to present; a presenter only draws.
#pragma once

#include <memory>

#include "platform/desktop/sdl_library.h"
#include "platform/platform.h"
#include "platform/view_placement.h"

namespace tumbrix::platform {

// What one present did.
struct PresentResult {
  bool skipped = false;  // nothing fitted in the time allowed: a frame skipped, never a tick
  int last_row = -1;     // the last screen row shown
  double pixels = 0;     // display pixels written, for what a pixel costs to show
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Looks at the window as it is now; true when it needs the whole picture again (a new
  // framebuffer, say).
  virtual bool Fit() = 0;
  // Before the window is first shown: the whole picture drawn and, on X11, set as the window's
  // background so that the server paints it the moment the window appears. True when the
  // background was set, to be cleared once the window has been drawn.
  virtual bool PrepareFirstShow(const Screen& screen, bool x11_driver, int window_scale) = 0;
  // The whole picture in the window at once: the first show's last step.
  virtual void ShowWhole(const Screen& screen) = 0;
  // Shows as much of `area` as fits in `budget_seconds`, a display pixel costing
  // `seconds_per_pixel` (0: not learnt yet).
  virtual PresentResult Present(const Screen& screen, const ScreenArea& area, double budget_seconds,
                                double seconds_per_pixel) = 0;
  virtual ViewPlacement placement() const = 0;
  // Whether SDL's pointer events already come in screen pixels (a renderer's logical size does
  // that), or in window pixels to be placed by `placement`.
  virtual bool events_in_screen_pixels() const = 0;
};

// The window framebuffer's presenter, or none where the window has no framebuffer; `failure`
// then says why.
std::unique_ptr<Presenter> MakeFramebufferPresenter(SDL_Window* window, std::string& failure);
// A renderer's presenter; throws PlatformFailure, naming `framebuffer_failure` where there was
// one, when no renderer can draw in the window.
std::unique_ptr<Presenter> MakeRendererPresenter(SDL_Window* window,
                                                 const std::string& framebuffer_failure);

// SDL's reason for the last failure, or `fallback` where it gives none.
std::string SdlReason(const char* fallback);

}  // namespace tumbrix::platform
