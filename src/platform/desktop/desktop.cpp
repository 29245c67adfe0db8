// The desktop backend: the screen in an SDL2 window scaled by a whole factor, the pointer and
// keyboard from its events, the clock from the monotonic clock, and the speaker as an
// audio device fed from the shared tone queue.
#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>

#include "platform/desktop/x11_connection.h"
#include "platform/platform.h"
#include "platform/speaker.h"

namespace tumbrix::platform {
namespace {

constexpr int kSampleRateHz = 48000;
// A whole number of milliseconds: drivers that pace themselves by sleeping keep real time.
constexpr int kAudioBufferSamples = 480;
// Two device buffers of silence before a run of tones: a tone keeps its place in the run even
// when the device asks for the next buffer a little before the program has queued the tone.
constexpr int kRunLeadSamples = 2 * kAudioBufferSamples;
constexpr std::size_t kKeyBufferSize = 16;
constexpr double kSoundPollSeconds = 0.002;
// Reads within this time of the last look at the event queue do not look again: a pass of
// the main loop makes three reads in a row.
constexpr double kPumpIntervalSeconds = 0.002;
// A sound device idle this long is closed: even paused, its thread would go on waking up.
constexpr double kAudioIdleCloseSeconds = 2.0;
// A window that has not appeared this long after it was shown never will.
constexpr unsigned kWindowShowLimitSeconds = 2;
// Where no X connection wakes an idle wait, it looks at the event queue this often, so that a
// signal to end is seen soon.
constexpr int kEventLookMilliseconds = 100;
// Presents of at least this many display pixels teach what a pixel costs to show; smaller
// ones cost next to nothing.
constexpr double kCostSamplePixels = 65536;
constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

// SIGTERM and SIGINT end the game as a closed window does. While the program waits inside a
// call to the display server, which a signal does not interrupt, they end it at once.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> end_signal{0};
std::atomic<int> display_calls{0};

void OnEndSignal(int signal_number) {
  if (display_calls.load() > 0) {
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered as the handler returns
    return;
  }
  end_signal.store(signal_number);
}

// Marks a call that may wait on the display server for as long as it likes.
class DisplayCall {
 public:
  DisplayCall() { ++display_calls; }
  ~DisplayCall() { --display_calls; }
  DisplayCall(const DisplayCall&) = delete;
  DisplayCall& operator=(const DisplayCall&) = delete;
};

constexpr char kWindowNotShown[] = "the game's window did not appear within 2 seconds";
static_assert(kWindowShowLimitSeconds == 2, "the line names the limit");

void OnWindowShowTimeout(int) {
  constexpr char kProgram[] = "tumbrix: ";
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kProgram, sizeof kProgram - 1);
  written = write(STDERR_FILENO, kWindowNotShown, sizeof kWindowNotShown - 1);
  written = write(STDERR_FILENO, "\n", 1);
  _exit(1);
}

// Ends the program with the line above where showing the window has not returned within the
// limit: SDL waits without end for a window that is never mapped. An alarm, not a thread: it
// costs nothing, even where memory is short.
class WindowShowWatch {
 public:
  WindowShowWatch() {
    struct sigaction action {};
    action.sa_handler = &OnWindowShowTimeout;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous_action_);
    alarm(kWindowShowLimitSeconds);
  }
  ~WindowShowWatch() {
    alarm(0);
    sigaction(SIGALRM, &previous_action_, nullptr);
  }
  WindowShowWatch(const WindowShowWatch&) = delete;
  WindowShowWatch& operator=(const WindowShowWatch&) = delete;

 private:
  struct sigaction previous_action_ {};
};

// SDL's reason for the last failure, or `fallback` where it gives none.
std::string SdlReason(const char* fallback) {
  const char* reason = SDL_GetError();
  return reason && *reason ? reason : fallback;
}

// A player who names a renderer through SDL's own variables gets it; everyone else gets the
// window framebuffer, which needs no GPU context for a 16-colour picture.
bool PlayerChoseRenderer() {
  const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
  if (driver && *driver) return true;
  const char* acceleration = SDL_getenv("SDL_FRAMEBUFFER_ACCELERATION");
  return acceleration && *acceleration && SDL_strcmp(acceleration, "0") != 0 &&
         SDL_strcasecmp(acceleration, "false") != 0 &&
         SDL_strcasecmp(acceleration, "software") != 0;
}

// Writes `count` source pixels, each `scale` times, as pixel values of `Pixel`'s size.
template <typename Pixel>
void WriteScaledRow(std::uint8_t* out, const std::uint8_t* source, int count, int scale,
                    const std::array<Uint32, 16>& colours) {
  auto* pixel = reinterpret_cast<Pixel*>(out);
  for (int i = 0; i < count; ++i) {
    const auto value = static_cast<Pixel>(colours[source[i] & 0x0F]);
    for (int repeat = 0; repeat < scale; ++repeat) *pixel++ = value;
  }
}

void WriteScaledRow24(std::uint8_t* out, const std::uint8_t* source, int count, int scale,
                      const std::array<Uint32, 16>& colours) {
  // Three bytes in the order SDL keeps them: the low three of the value on a little-endian
  // machine, the high three on a big-endian one.
  constexpr int kFirstByte = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    const Uint32 value = colours[source[i] & 0x0F];
    for (int repeat = 0; repeat < scale; ++repeat, out += 3)
      std::memcpy(out, reinterpret_cast<const std::uint8_t*>(&value) + kFirstByte, 3);
  }
}

// Scan codes of the keys that have no character.
int ExtendedScanCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1:
      return 0x3B;
    case SDLK_F2:
      return 0x3C;
    case SDLK_F3:
      return 0x3D;
    case SDLK_F4:
      return 0x3E;
    case SDLK_F5:
      return 0x3F;
    case SDLK_F6:
      return 0x40;
    case SDLK_F7:
      return 0x41;
    case SDLK_F8:
      return 0x42;
    case SDLK_F9:
      return 0x43;
    case SDLK_F10:
      return 0x44;
    case SDLK_F11:
      return 0x85;
    case SDLK_F12:
      return 0x86;
    case SDLK_HOME:
      return 0x47;
    case SDLK_UP:
      return 0x48;
    case SDLK_PAGEUP:
      return 0x49;
    case SDLK_LEFT:
      return 0x4B;
    case SDLK_RIGHT:
      return 0x4D;
    case SDLK_END:
      return 0x4F;
    case SDLK_DOWN:
      return 0x50;
    case SDLK_PAGEDOWN:
      return 0x51;
    case SDLK_INSERT:
      return 0x52;
    case SDLK_DELETE:
      return 0x53;
    default:
      return 0;
  }
}

class DesktopPlatform final : public Platform {
 public:
  DesktopPlatform();
  ~DesktopPlatform() override;
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  bool ResetPointer() override;
  void ShowPointer() override;
  void HidePointer() override;
  ButtonPress ReadButtonPress(int button) override;
  std::string ReadKey() override;
  void WaitForInput(double max_seconds) override;

  double TimeOfDaySeconds() override;
  std::uint64_t TickCount() override;
  void Pause(double seconds) override;

  void PlayTone(int frequency_hz, double duration_ticks) override;
  void PlayTune(std::string_view tune) override;
  void FinishSound() override;

 private:
  // How the picture reaches the window.
  enum class DrawPath { kNone, kWindowFramebuffer, kRenderer };

  static void AudioCallback(void* user_data, Uint8* stream, int length_bytes);

  double NowSeconds() const;
  // Every read and every wait: events handled, the drawing shown as far as it can be by
  // `present_deadline_seconds` (never, at minus infinity), the silent speaker drained.
  void Service(double present_deadline_seconds);
  // Handles one event; true when it is input the program reads.
  bool HandleEvent(const SDL_Event& event);
  void OpenWindow();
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
  void ApplyPointerVisibility();
  void ServiceSound();
  void OpenAudio();
  // Sleeps until `deadline_seconds` or, with `until_input`, the first input event.
  void WaitUntil(double deadline_seconds, bool until_input);
  bool InputWaiting() const;
  void QueueTone(const Tone& tone);
  void WaitForQueuedTones();

  struct sigaction previous_term_action_ {};
  struct sigaction previous_interrupt_action_ {};

  bool video_ = false;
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

  ButtonPress presses_[2];
  int pointer_level_ = -1;
  std::deque<std::string> keys_;
  // Esc and a closed window never wait behind other keys.
  bool escape_pending_ = false;
  bool closed_ = false;
  // Whether the last key press was a held key's repeat: its text follows it.
  bool key_repeating_ = false;

  SpeakerQueue speaker_{kSampleRateHz, kRunLeadSamples};
  SDL_AudioDeviceID audio_device_ = 0;
  bool audio_started_ = false;
  bool audio_failed_ = false;  // no sound device: the queue drains on the clock
  double audio_idle_since_seconds_ = -1;
  double audio_latency_seconds_ = 0;
  std::int64_t silent_samples_done_ = 0;
};

DesktopPlatform::DesktopPlatform() {
  end_signal.store(0);
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previous_term_action_);
  sigaction(SIGINT, &action, &previous_interrupt_action_);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window's own framebuffer, not a texture behind it, unless the player says otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that brings the window to the front is a press like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The game reads single keys, never composed text: on X11, an empty compose table spares the
  // X input method parsing the locale's whole table, which was most of the start-up's work.
  // Only where X11 is sure to be chosen (Wayland's keyboard library cannot read an empty table),
  // and a player's own setting stands.
  const char* requested_driver = SDL_getenv("SDL_VIDEODRIVER");
  if (SDL_getenv("WAYLAND_DISPLAY") == nullptr &&
      (requested_driver == nullptr || SDL_strcasecmp(requested_driver, "x11") == 0))
    setenv("XCOMPOSEFILE", "/dev/null", 0);
  {
    DisplayCall call;
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (video_) {
    // With no display SDL falls back on a window nobody can see: that is no display at all,
    // unless someone asked for such a driver by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible =
        driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !(requested && SDL_strcasecmp(requested, driver) == 0)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      video_ = false;
    }
    x11_driver_ = video_ && driver && SDL_strcmp(driver, "x11") == 0;
  }
  if (video_) SDL_StartTextInput();
}

void DesktopPlatform::OpenAudio() {
  // The sound system starts with the first tone: start-up does not wait for it.
  if (!audio_started_) {
    audio_started_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audio_failed_ = true;
      silent_samples_done_ = static_cast<std::int64_t>(NowSeconds() * kSampleRateHz);
      return;
    }
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRateHz;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kAudioBufferSamples;
  wanted.callback = &DesktopPlatform::AudioCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (audio_device_ == 0) {
    audio_failed_ = true;
    silent_samples_done_ = static_cast<std::int64_t>(NowSeconds() * kSampleRateHz);
    return;
  }
  audio_latency_seconds_ = 3.0 * obtained.samples / obtained.freq;
  SDL_PauseAudioDevice(audio_device_, 0);
}

DesktopPlatform::~DesktopPlatform() {
  if (audio_device_ != 0) SDL_CloseAudioDevice(audio_device_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
  sigaction(SIGTERM, &previous_term_action_, nullptr);
  sigaction(SIGINT, &previous_interrupt_action_, nullptr);
}

void DesktopPlatform::AudioCallback(void* user_data, Uint8* stream, int length_bytes) {
  auto* platform = static_cast<DesktopPlatform*>(user_data);
  platform->speaker_.Render(std::span(reinterpret_cast<float*>(stream),
                                      static_cast<std::size_t>(length_bytes) / sizeof(float)));
}

double DesktopPlatform::NowSeconds() const {
  // The monotonic clock, read without a system call.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start_).count();
}

bool DesktopPlatform::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        closed_ = true;
        return true;
      }
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        window_appeared_ = true;
        whole_picture_due_ = true;
      }
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) whole_picture_due_ = true;
      return false;
    case SDL_MOUSEBUTTONDOWN: {
      int button = event.button.button == SDL_BUTTON_LEFT    ? kLeftButton
                   : event.button.button == SDL_BUTTON_RIGHT ? kRightButton
                                                             : -1;
      if (button < 0) return false;
      ButtonPress& press = presses_[button];
      ++press.count;
      int x = event.button.x;
      int y = event.button.y;
      if (path_ == DrawPath::kWindowFramebuffer) {
        // Window pixels back to screen pixels; the renderer's logical size does this itself.
        x = (x - view_left_) / view_scale_;
        y = (y - view_top_) / view_scale_;
      }
      press.x = std::clamp(x, 0, kScreenWidth - 1);
      press.y = std::clamp(y, 0, kScreenHeight - 1);
      return true;
    }
    case SDL_KEYDOWN: {
      SDL_Keycode key = event.key.keysym.sym;
      Uint16 modifiers = event.key.keysym.mod;
      key_repeating_ = event.key.repeat != 0;
      if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
        if (window_ && !event.key.repeat) {
          bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          whole_picture_due_ = true;
        }
        return false;  // the platform keeps Alt+Enter to itself
      }
      if (key == SDLK_ESCAPE) {
        escape_pending_ = true;
        return true;
      }
      int code = 0;
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER) code = '\r';
      if (key == SDLK_BACKSPACE) code = '\b';
      if (key == SDLK_TAB) code = '\t';
      if ((modifiers & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z) code = key - SDLK_a + 1;
      int scan_code = ExtendedScanCode(key);
      if (code == 0 && scan_code == 0) return false;  // characters come as text input
      // A held key adds to an empty queue only: its repeats never pile up unread.
      if (key_repeating_ && !keys_.empty()) return false;
      if (keys_.size() >= kKeyBufferSize) return true;
      if (scan_code != 0) {
        keys_.emplace_back(2, '\0');
        keys_.back()[1] = static_cast<char>(scan_code);
      } else {
        keys_.emplace_back(1, static_cast<char>(code));
      }
      return true;
    }
    case SDL_TEXTINPUT: {
      if (key_repeating_ && !keys_.empty()) return false;
      bool any = false;
      for (const char* c = event.text.text; *c; ++c) {
        auto code = static_cast<unsigned char>(*c);
        if (code < 32 || code > 126 || keys_.size() >= kKeyBufferSize) continue;
        keys_.push_back(std::string(1, static_cast<char>(code)));
        any = true;
      }
      return any;
    }
    default:
      return false;
  }
}

void DesktopPlatform::Service(double present_deadline_seconds) {
  if (end_signal.load() != 0) closed_ = true;
  if (video_) {
    double now = NowSeconds();
    if (now - last_pump_seconds_ >= kPumpIntervalSeconds) {
      SDL_PumpEvents();
      last_pump_seconds_ = now;
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      HandleEvent(event);
    CheckWindowAppeared();
  }
  Present(present_deadline_seconds);
  ServiceSound();
}

void DesktopPlatform::CheckWindowAppeared() {
  if (!shown_ || window_appeared_ || NowSeconds() < show_deadline_seconds_) return;
  throw PlatformFailure(kWindowNotShown);
}

void DesktopPlatform::OpenWindow() {
  SDL_Rect bounds{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) SDL_GetDisplayBounds(0, &bounds);
  int scale = std::max(1, std::min(bounds.w / kScreenWidth, bounds.h / kScreenHeight));
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    present_interval_seconds_ = 1.0 / mode.refresh_rate;
  DisplayCall call;
  // Hidden until the first picture is ready to show in it.
  window_ = SDL_CreateWindow("Tumbrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_HIDDEN);
  if (!window_) throw PlatformFailure("cannot open the game's window: " + SdlReason("no reason"));
  window_scale_ = scale;
  std::string framebuffer_failure;
  if (!PlayerChoseRenderer()) {
    SDL_ClearError();
    if (SDL_GetWindowSurface(window_)) {
      path_ = DrawPath::kWindowFramebuffer;
    } else {
      framebuffer_failure = SdlReason("this video driver has none");
    }
  }
  if (path_ == DrawPath::kNone) {
    // A video driver without a window framebuffer (Wayland's) draws through a renderer.
    SDL_ClearError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    std::string renderer_failure = renderer_ ? "" : SdlReason("none found");
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
      SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
      SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   kScreenWidth, kScreenHeight);
      if (!texture_) renderer_failure = SdlReason("no texture");
    }
    if (!renderer_ || !texture_) {
      std::string message = "cannot draw in the game's window: ";
      if (!framebuffer_failure.empty())
        message += "no window framebuffer (" + framebuffer_failure + "), ";
      throw PlatformFailure(message + "no renderer (" + renderer_failure + ")");
    }
    path_ = DrawPath::kRenderer;
    frame_.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  }
  x11_connection_ = x11_driver_ ? X11ConnectionOf(window_) : -1;
  ApplyPointerVisibility();
}

void DesktopPlatform::FitViewToSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface)
    throw PlatformFailure("cannot draw in the game's window: " + SdlReason("no framebuffer"));
  if (surface == surface_ && surface->w == surface_width_ && surface->h == surface_height_) return;
  surface_ = surface;
  surface_width_ = surface->w;
  surface_height_ = surface->h;
  for (std::size_t i = 0; i < kPalette.size(); ++i)
    surface_colours_[i] = SDL_MapRGB(surface->format, kPalette[i] >> 16 & 0xFF,
                                     kPalette[i] >> 8 & 0xFF, kPalette[i] & 0xFF);
  view_scale_ = std::max(1, std::min(surface->w / kScreenWidth, surface->h / kScreenHeight));
  view_left_ = std::max(0, (surface->w - kScreenWidth * view_scale_) / 2);
  view_top_ = std::max(0, (surface->h - kScreenHeight * view_scale_) / 2);
  // Black bars around the picture where the window is larger.
  const int view_width = kScreenWidth * view_scale_;
  const int view_height = kScreenHeight * view_scale_;
  const SDL_Rect bars[4] = {
      {0, 0, surface->w, view_top_},
      {0, view_top_ + view_height, surface->w, surface->h - view_top_ - view_height},
      {0, view_top_, view_left_, view_height},
      {view_left_ + view_width, view_top_, surface->w - view_left_ - view_width, view_height}};
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, surface_colours_[0]);
  whole_picture_due_ = true;
  bars_due_ = true;
}

SDL_Rect DesktopPlatform::DrawIntoSurface(const ScreenArea& area) {
  const int scale = view_scale_;
  // The window may be smaller than the picture: only what lies inside it is drawn.
  const int right = std::min(area.right, (surface_width_ - view_left_) / scale - 1);
  const int bottom = std::min(area.bottom, (surface_height_ - view_top_) / scale - 1);
  if (right < area.left || bottom < area.top) return {0, 0, 0, 0};
  const int count = right - area.left + 1;
  const int bytes_per_pixel = surface_->format->BytesPerPixel;
  const std::size_t row_bytes = static_cast<std::size_t>(count) * scale * bytes_per_pixel;
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  auto* base = static_cast<std::uint8_t*>(surface_->pixels);
  const std::span<const std::uint8_t> pixels = screen_.pixels();
  for (int y = area.top; y <= bottom; ++y) {
    std::uint8_t* out =
        base + static_cast<std::ptrdiff_t>(view_top_ + y * scale) * surface_->pitch +
        static_cast<std::ptrdiff_t>(view_left_ + area.left * scale) * bytes_per_pixel;
    const std::uint8_t* source =
        &pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(area.left)];
    switch (bytes_per_pixel) {
      case 4:
        WriteScaledRow<std::uint32_t>(out, source, count, scale, surface_colours_);
        break;
      case 3:
        WriteScaledRow24(out, source, count, scale, surface_colours_);
        break;
      case 2:
        WriteScaledRow<std::uint16_t>(out, source, count, scale, surface_colours_);
        break;
      default:
        WriteScaledRow<std::uint8_t>(out, source, count, scale, surface_colours_);
        break;
    }
    for (int copy = 1; copy < scale; ++copy)
      std::memcpy(out + copy * surface_->pitch, out, row_bytes);
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  return {view_left_ + area.left * scale, view_top_ + area.top * scale, count * scale,
          (bottom - area.top + 1) * scale};
}

void DesktopPlatform::PresentThroughRenderer(const ScreenArea& area) {
  const std::span<const std::uint8_t> pixels = screen_.pixels();
  for (int y = area.top; y <= area.bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
    for (std::size_t i = row; i < row + kScreenWidth; ++i)
      frame_[i] = 0xFF000000u | kPalette[pixels[i]];
  }
  const SDL_Rect rows{0, area.top, kScreenWidth, area.bottom - area.top + 1};
  SDL_UpdateTexture(texture_, &rows, &frame_[static_cast<std::size_t>(area.top) * kScreenWidth],
                    kScreenWidth * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void DesktopPlatform::ShowWindowFirstTime(double now) {
  const ScreenArea whole{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  bool background_set = false;
  if (path_ == DrawPath::kWindowFramebuffer) {
    DrawIntoSurface(whole);
    whole_picture_due_ = false;
    // The server paints the picture itself the moment the window appears: no empty window
    // shows before the first update reaches it.
    if (x11_driver_ && surface_->format->BytesPerPixel == 4 && surface_->pitch % 4 == 0) {
      const int row_pixels = surface_->pitch / 4;
      background_set =
          SetX11Background(window_,
                           std::span(static_cast<const std::uint32_t*>(surface_->pixels),
                                     static_cast<std::size_t>(row_pixels) * surface_height_),
                           row_pixels, surface_height_, 1);
    }
  } else if (x11_driver_) {
    const std::span<const std::uint8_t> pixels = screen_.pixels();
    for (std::size_t i = 0; i < frame_.size(); ++i) frame_[i] = 0xFF000000u | kPalette[pixels[i]];
    background_set = SetX11Background(window_, frame_, kScreenWidth, kScreenHeight, window_scale_);
  }
  {
    DisplayCall call;
    WindowShowWatch watch;
    SDL_ShowWindow(window_);
  }
  shown_ = true;
  // On X11 SDL returns from the show only once the server has mapped the window; elsewhere
  // the window's first exposure says it is there.
  window_appeared_ = window_appeared_ || x11_driver_;
  show_deadline_seconds_ = now + kWindowShowLimitSeconds;
  if (path_ == DrawPath::kWindowFramebuffer) {
    FitViewToSurface();  // the show may have brought a new surface
    if (whole_picture_due_) DrawIntoSurface(whole);
    SDL_UpdateWindowSurface(window_);
    bars_due_ = false;
  } else {
    PresentThroughRenderer(whole);
  }
  if (background_set) ClearX11Background(window_);
}

void DesktopPlatform::Present(double deadline_seconds) {
  present_waits_for_refresh_ = false;
  // Nothing shows while display refresh is off: the picture appears at once and complete.
  if (!video_ || !screen_.display_refresh_on() || deadline_seconds == -kNoDeadline) return;
  if (!shown_ && screen_.generation() == 0) return;  // no blank window before a picture
  if (!window_) OpenWindow();
  unshown_area_.Include(screen_.changed_area());
  screen_.ForgetChangedArea();
  unshown_area_.bottom = std::min(unshown_area_.bottom, kScreenHeight - 1);  // rows never seen
  if (unshown_area_.empty() && !whole_picture_due_) return;
  const double now = NowSeconds();
  if (!shown_) {
    if (path_ == DrawPath::kWindowFramebuffer) FitViewToSurface();
    ShowWindowFirstTime(now);
    unshown_area_ = {};
    whole_picture_due_ = false;
    last_present_seconds_ = now;
    return;
  }
  if (now - last_present_seconds_ < present_interval_seconds_) {
    present_waits_for_refresh_ = true;  // at most once per display refresh
    return;
  }
  if (path_ == DrawPath::kWindowFramebuffer) FitViewToSurface();
  if (whole_picture_due_) unshown_area_ = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
  ScreenArea area = unshown_area_;
  // Presenting never holds the game's clock back: what does not fit before the deadline
  // waits for a later present. The framebuffer shows as many rows as fit, from the top.
  const double budget_seconds = deadline_seconds - now;
  double pixels = 0;
  if (path_ == DrawPath::kWindowFramebuffer) {
    const double row_pixels =
        static_cast<double>(area.right - area.left + 1) * view_scale_ * view_scale_;
    const double row_seconds = present_seconds_per_pixel_ * row_pixels;
    const int rows = area.bottom - area.top + 1;
    if (row_seconds > 0 && row_seconds * rows > budget_seconds) {
      const double fitting_rows = budget_seconds / row_seconds;
      if (fitting_rows < 1) return;  // a frame skipped, never a tick
      area.bottom = area.top + static_cast<int>(fitting_rows) - 1;
    }
    pixels = row_pixels * (area.bottom - area.top + 1);
    const SDL_Rect shown = DrawIntoSurface(area);
    if (bars_due_) {
      SDL_UpdateWindowSurface(window_);  // the bars round the picture too
      bars_due_ = false;
    } else if (shown.w > 0 && shown.h > 0) {
      SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
    }
  } else {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    pixels = static_cast<double>(width) * height;
    if (present_seconds_per_pixel_ * pixels > budget_seconds) return;  // a frame skipped
    PresentThroughRenderer(area);
  }
  const double end = NowSeconds();
  if (pixels >= kCostSamplePixels) {
    const double per_pixel = (end - now) / pixels;
    present_seconds_per_pixel_ = present_seconds_per_pixel_ == 0
                                     ? per_pixel
                                     : 0.75 * present_seconds_per_pixel_ + 0.25 * per_pixel;
  }
  whole_picture_due_ = false;
  if (area.bottom >= unshown_area_.bottom) {
    unshown_area_ = {};
  } else {
    unshown_area_.top = area.bottom + 1;
  }
  last_present_seconds_ = now;
}

void DesktopPlatform::ApplyPointerVisibility() {
  if (video_) SDL_ShowCursor(pointer_level_ == 0 ? SDL_ENABLE : SDL_DISABLE);
}

bool DesktopPlatform::ResetPointer() {
  presses_[0] = {};
  presses_[1] = {};
  pointer_level_ = -1;
  // The window is made here, hidden: a display that cannot show it fails at start-up.
  if (video_ && !window_) OpenWindow();
  ApplyPointerVisibility();
  return video_;
}

void DesktopPlatform::ShowPointer() {
  pointer_level_ = std::min(pointer_level_ + 1, 0);
  ApplyPointerVisibility();
}

void DesktopPlatform::HidePointer() {
  --pointer_level_;
  ApplyPointerVisibility();
}

ButtonPress DesktopPlatform::ReadButtonPress(int button) {
  Service(kNoDeadline);
  if (button != kLeftButton && button != kRightButton) return {};
  ButtonPress press = presses_[button];
  presses_[button].count = 0;
  return press;
}

std::string DesktopPlatform::ReadKey() {
  Service(kNoDeadline);
  // A closed window answers Esc until the program ends; Esc goes before any waiting key.
  if (closed_ || escape_pending_) {
    escape_pending_ = false;
    return std::string(1, kEscapeKey);
  }
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool DesktopPlatform::InputWaiting() const {
  return closed_ || escape_pending_ || !keys_.empty() || presses_[0].count > 0 ||
         presses_[1].count > 0;
}

void DesktopPlatform::WaitUntil(double deadline_seconds, bool until_input) {
  while (true) {
    Service(until_input ? kNoDeadline : deadline_seconds);
    if (until_input && InputWaiting()) return;
    double now = NowSeconds();
    if (now >= deadline_seconds) return;
    double wake = deadline_seconds;
    if (present_waits_for_refresh_)
      wake = std::min(wake, last_present_seconds_ + present_interval_seconds_);
    if (audio_failed_ && speaker_.Unfinished() > 0) wake = std::min(wake, now + kSoundPollSeconds);
    int wait_ms = std::max(1, static_cast<int>(std::ceil((wake - now) * 1000)));
    if (!video_) {
      SDL_Delay(static_cast<Uint32>(std::min(wait_ms, kEventLookMilliseconds)));
      continue;
    }
    if (x11_connection_ >= 0) {
      // Xlib may hold events it has already read: those go to SDL before any sleep.
      if (X11EventsPending(window_) || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        SDL_PumpEvents();
        last_pump_seconds_ = NowSeconds();
        continue;
      }
      // A signal cuts the sleep short.
      pollfd connection{x11_connection_, POLLIN, 0};
      poll(&connection, 1, wait_ms);
      SDL_PumpEvents();
      last_pump_seconds_ = NowSeconds();
      continue;
    }
    // Sleeps in the event queue: no busy loop while idle.
    SDL_Event event;
    bool got_event = SDL_WaitEventTimeout(&event, std::min(wait_ms, kEventLookMilliseconds));
    last_pump_seconds_ = NowSeconds();  // the wait has looked at the event queue
    if (got_event && HandleEvent(event) && until_input) {
      Service(kNoDeadline);
      return;
    }
  }
}

void DesktopPlatform::WaitForInput(double max_seconds) {
  // Input comes only from a window: without one, waiting for it would never end.
  if (!video_) throw PlatformFailure("no display to wait for input from");
  WaitUntil(NowSeconds() + std::max(0.0, max_seconds), true);
}

double DesktopPlatform::TimeOfDaySeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

std::uint64_t DesktopPlatform::TickCount() {
  return static_cast<std::uint64_t>(NowSeconds() * kTicksPerSecond);
}

void DesktopPlatform::Pause(double seconds) {
  long ticks = std::lround(std::max(0.0, seconds) * kTicksPerSecond);
  if (ticks <= 0) {
    Service(kNoDeadline);
    return;
  }
  // n tick changes: the pause ends when tick (now + n) begins.
  auto target_tick = static_cast<double>(TickCount() + static_cast<std::uint64_t>(ticks));
  WaitUntil(target_tick / kTicksPerSecond, false);
}
void DesktopPlatform::ServiceSound() {
  if (audio_failed_) {
    // No sound device: the queue drains on the clock, silently, at the same pace.
    auto due = static_cast<std::int64_t>(NowSeconds() * kSampleRateHz);
    if (due > silent_samples_done_) speaker_.Skip(due - silent_samples_done_);
    silent_samples_done_ = std::max(silent_samples_done_, due);
    return;
  }
  if (audio_device_ == 0) return;
  if (speaker_.Unfinished() > 0 || speaker_.idle_renders() < 2) {
    audio_idle_since_seconds_ = -1;
    return;
  }
  double now = NowSeconds();
  if (audio_idle_since_seconds_ < 0) audio_idle_since_seconds_ = now;
  if (now - audio_idle_since_seconds_ >= kAudioIdleCloseSeconds) {
    SDL_CloseAudioDevice(audio_device_);
    audio_device_ = 0;
    audio_idle_since_seconds_ = -1;
  }
}

void DesktopPlatform::QueueTone(const Tone& tone) {
  ServiceSound();
  while (!speaker_.TryPush(tone))
    WaitUntil(NowSeconds() + kSoundPollSeconds, false);  // 32 tones wait: until one is done
  if (!audio_failed_ && audio_device_ == 0) OpenAudio();
}

void DesktopPlatform::WaitForQueuedTones() {
  while (speaker_.Unfinished() > 0) WaitUntil(NowSeconds() + kSoundPollSeconds, false);
}

void DesktopPlatform::PlayTone(int frequency_hz, double duration_ticks) {
  QueueTone({static_cast<double>(std::max(0, frequency_hz)), ToneUnits(duration_ticks)});
  // Events only: what was drawn shows in the wait that follows, within its time.
  Service(-kNoDeadline);
}

void DesktopPlatform::PlayTune(std::string_view tune) {
  for (const Tone& tone : ParseTune(tune)) QueueTone(tone);
  WaitForQueuedTones();
}

void DesktopPlatform::FinishSound() {
  WaitForQueuedTones();
  // The device still holds its last buffers: let them play out.
  if (audio_device_ != 0) WaitUntil(NowSeconds() + audio_latency_seconds_, false);
}

}  // namespace

std::unique_ptr<Platform> CreateDesktopPlatform() { return std::make_unique<DesktopPlatform>(); }

}  // namespace tumbrix::platform
