// The machine as the game sees it: the pointer, the keyboard, the clock and the speaker over
// the shared screen. Game code includes the platform's headers (this one, screen.h, timer.h,
// files.h, fatal_message.h) and nothing from the operating system or SDL; each backend's
// folder has a header of its own that makes one.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "platform/timer.h"

namespace tumbrix::platform {

// Result of a button read: presses since the last read of that button and where the last
// of them was, in 640 x 480 screen pixels.
struct ButtonPress {
  int count = 0;
  int x = 0;
  int y = 0;
};

inline constexpr int kLeftButton = 0;
inline constexpr int kRightButton = 1;
inline constexpr char kEscapeKey = 27;

// The machine: pointer, keyboard, clock and speaker over the shared screen. Three backends, each
// in its own folder: desktop/ (an SDL2 window and sound device), headless/ (scripted input,
// virtual time) and web/ (a browser page's canvas, input and Web Audio).
//
// Once the program is asked to end (by the system, or by the player's closing the window), the
// keyboard answers Esc to every read, and every call that can wait (WaitForInput, Pause,
// PauseWhileWorking, PlayTone, PlayTune, FinishSound) throws EndRequested instead; one that is
// waiting when the request comes throws as soon as it sees it. Whatever the game was doing, a
// think, a deal, a sowing or a tune, is cut short there, and tones still queued are dropped.
class Platform {
 public:
  virtual ~Platform() = default;

  Screen& screen() { return screen_; }

  // Pointer driver. The reset says whether a pointer exists and leaves it hidden.
  virtual bool ResetPointer() = 0;
  virtual void ShowPointer() = 0;
  virtual void HidePointer() = 0;
  // Presses of `button` (kLeftButton or kRightButton) since its previous read.
  virtual ButtonPress ReadButtonPress(int button) = 0;
  // Never blocks: "" when no key waits, one character, or "\0" followed by the scan code.
  virtual std::string ReadKey() = 0;
  // A main-loop pass that found nothing to do lets the machine rest: returns at the next
  // input event or after at most `max_seconds`, whichever comes first.
  virtual void WaitForInput(double max_seconds) = 0;

  // Clock: seconds since local midnight, with fraction.
  virtual double TimeOfDaySeconds() = 0;
  // Waits for n tick changes, n = seconds x ticks per second, rounded.
  virtual void Pause(double seconds) = 0;
  // The same pause, during which `work_slice` is called again and again until it returns true,
  // the machine handling its events between calls; when the work takes longer, the pause lasts
  // until it is done. Each call must be short: a few milliseconds. Where nothing needs handling,
  // the work may as well run first and the pause follow.
  virtual void PauseWhileWorking(double seconds, const std::function<bool()>& work_slice) {
    while (!work_slice()) {
    }
    Pause(seconds);
  }

  // Speaker. Returns at once unless 32 tones wait; then it waits until one has been taken.
  virtual void PlayTone(int frequency_hz, double duration_ticks) = 0;
  // Queues the tune's notes and rests and returns when they have played.
  virtual void PlayTune(std::string_view tune) = 0;
  // Plays out every queued tone; called before the program ends.
  virtual void FinishSound() = 0;

  // The window's title, where the machine has a window: words the game never had go there,
  // never onto the picture.
  virtual void SetWindowTitle(std::string_view title) { static_cast<void>(title); }

 protected:
  Screen screen_;
};

// Thrown by the waits once the program is asked to end; the main loop ends on it.
class EndRequested : public std::exception {
 public:
  const char* what() const noexcept override { return "the program was asked to end"; }
};

// A machine the game turns out not to run on: a window that cannot be made or never shows.
// The program ends with its message and status 1.
class PlatformFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tumbrix::platform
