// Desktop-internal: the desktop backend's class, shared by its parts. desktop_platform.cpp
// holds start-up, the clock and waiting; video.cpp the window, drawing and presenting;
// input.cpp the events and key mapping; sound.cpp the audio device; signals_posix.cpp and
// signals_windows.cpp the system's requests to end.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop/alsa_quiet.h"
#include "platform/desktop/sdl_library.h"
#include "platform/desktop/x11_first_window.h"

#include "platform/platform.h"
#include "platform/real_time_platform.h"

namespace tumbrix::platform {

inline constexpr int kDesktopSampleRateHz = 48000;
// A whole number of milliseconds: drivers that pace themselves by sleeping keep real time.
inline constexpr int kAudioBufferSamples = 480;
// Two device buffers of silence before a run of tones: a tone keeps its place in the run even
// when the device asks for the next buffer a little before the program has queued the tone.
inline constexpr int kRunLeadSamples = 2 * kAudioBufferSamples;

// A player who names a renderer through SDL's own variables gets it; everyone else gets the
// window framebuffer, which needs no GPU context for a 16-colour picture.
bool PlayerChoseRenderer();

class DesktopPlatform final : public RealTimePlatform {
 public:
  DesktopPlatform();
  ~DesktopPlatform() override;
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  void WaitForInput(double max_seconds) override;
  double TimeOfDaySeconds() override;

 private:
  // How the picture reaches the window.
  enum class DrawPath { kNone, kWindowFramebuffer, kRenderer };
  // A present with no limit on the time it may take.
  static constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

  // The real-time core's hooks.
  double NowSeconds() const override;
  // Sleeps until `deadline_seconds` or, with `until_input`, the first input event.
  void WaitUntil(double deadline_seconds, bool until_input) override;
  void ServiceBeforeRead() override { HandleEventsAndPresent(kNoDeadline); }
  // Events only: what was drawn shows in the wait that follows, within its time.
  void ServiceAfterTone() override { HandleEvents(); }
  bool PreparePointer() override;
  void ApplyPointerVisibility(bool visible) override;
  bool SoundDeviceFeeding(double) override { return !audio_failed_; }
  bool SoundDeviceRunning() override { return audio_device_ != 0; }
  void RestSoundDevice() override;
  void ToneQueued(const Tone& tone) override;
  double SoundDeviceBacklogSeconds() override;

  // Events handled and the silent speaker drained; nothing shown.
  void HandleEvents();
  // The same, and the drawing shown as far as it can be by `present_deadline_seconds`.
  void HandleEventsAndPresent(double present_deadline_seconds);
  // Signals, the window's events and its watch.
  void TakeEvents();

  // input.cpp: handles one event; true when it is input the program reads.
  bool HandleEvent(const SDL_Event& event);

  // video.cpp
  void OpenWindow();
  // SDL's video, started where the constructor leaves it for later.
  void StartSdlVideo();
  // The window's way of drawing, once SDL has a window: its framebuffer, else a renderer.
  void ChooseDrawPath();
  // The window Xlib made and mapped, taken over by SDL.
  void TakeOverFirstWindow();
  bool WindowMade() const { return window_ || (first_window_ && first_window_->window() != 0); }
  // Shows what was drawn, as much of it as fits before `deadline_seconds`: frames are skipped,
  // never ticks; what is left shows in a later present.
  void Present(double deadline_seconds);
  void ShowWindowFirstTime(double now);
  // The framebuffer path: the window's surface as it is now, with the view fitted to it.
  void FitViewToSurface();
  // Copies `area` of the picture, scaled, into the window's surface; returns the rectangle of
  // window pixels written.
  SDL_Rect DrawIntoSurface(const ScreenArea& area);
  void PresentThroughRenderer(const ScreenArea& area);
  void CheckWindowAppeared();

  // sound.cpp
  static void AudioCallback(void* user_data, Uint8* stream, int length_bytes);
  void OpenAudio();

  bool video_ = false;
  // On X11 the window is made and shown by Xlib before SDL2 is even loaded; SDL takes it over
  // right after it is shown. Until then SDL is not called.
  std::unique_ptr<X11FirstWindow> first_window_;
  bool sdl_video_ = false;
  // The first window's background still holds the first picture.
  bool first_background_set_ = false;
  // SDL's video driver is X11: the Xlib extras may be used.
  bool x11_driver_ = false;
  SDL_Window* window_ = nullptr;
  DrawPath path_ = DrawPath::kNone;
  int window_scale_ = 1;
  // On X11 an idle wait sleeps on the display connection itself, which costs less per wake
  // than a full look at SDL's event sources.
  int x11_connection_ = -1;

  // The framebuffer path: the picture scaled on the CPU into the window's surface, centred.
  SDL_Surface* surface_ = nullptr;
  int surface_width_ = 0;
  int surface_height_ = 0;
  std::array<Uint32, 16> surface_colours_{};
  int view_scale_ = 1;
  int view_left_ = 0;
  int view_top_ = 0;

  // The renderer path: a streaming texture scaled by the renderer.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> frame_;

  bool shown_ = false;
  bool window_appeared_ = false;
  double show_deadline_seconds_ = 0;
  // Drawn but not yet shown, in screen pixels: what a skipped or partial present left over.
  ScreenArea unshown_area_;
  bool whole_picture_due_ = true;  // exposed, resized, or a new surface
  bool bars_due_ = false;          // the whole window goes out with the next present
  double present_interval_seconds_ = 1.0 / 60;
  double last_present_seconds_ = -1;
  bool present_waits_for_refresh_ = false;
  // What showing one display pixel has cost, as learnt from large presents.
  double present_seconds_per_pixel_ = 0;
  double last_pump_seconds_ = -1;

  std::chrono::steady_clock::time_point clock_start_ = std::chrono::steady_clock::now();

  // Whether the last key press was a held key's repeat: its text follows it.
  bool key_repeating_ = false;

  SDL_AudioDeviceID audio_device_ = 0;
  bool audio_started_ = false;
  // From the first look for a sound device until SDL has let go of it.
  std::optional<AlsaErrorsSilenced> alsa_errors_silenced_;
  bool audio_failed_ = false;  // no sound device: the queue drains on the clock
  double audio_latency_seconds_ = 0;
};

}  // namespace tumbrix::platform
