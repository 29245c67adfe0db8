// The desktop backend: the screen in an SDL2 window scaled by a whole factor, the pointer and
// keyboard from its events, the clock from the monotonic clock, and the speaker as an
// audio device fed from the shared tone queue.
#include <SDL.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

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
  static void AudioCallback(void* user_data, Uint8* stream, int length_bytes);

  double NowSeconds() const;
  // Every read and every wait: events handled, the drawing shown, the silent speaker drained.
  void Service();
  // Handles one event; true when it is input the program reads.
  bool HandleEvent(const SDL_Event& event);
  void Present();
  bool OpenWindow();
  void ApplyPointerVisibility();
  void ServiceSound();
  void OpenAudio();
  // Sleeps until `deadline_seconds` or, with `until_input`, the first input event.
  void WaitUntil(double deadline_seconds, bool until_input);
  bool InputWaiting() const;
  void QueueTone(const Tone& tone);
  void WaitForQueuedTones();

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  int window_scale_ = 1;
  // On X11 an idle wait sleeps on the display connection itself, which costs less per wake
  // than a full look at SDL's event sources.
  int x11_connection_ = -1;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> frame_;
  double present_interval_seconds_ = 1.0 / 60;
  double last_present_seconds_ = -1;
  std::uint64_t presented_generation_ = 0;
  bool presented_once_ = false;
  bool present_pending_ = false;
  double last_pump_seconds_ = -1;

  std::chrono::steady_clock::time_point clock_start_ = std::chrono::steady_clock::now();

  ButtonPress presses_[2];
  int pointer_level_ = -1;
  std::deque<std::string> keys_;
  bool closed_ = false;

  SpeakerQueue speaker_{kSampleRateHz, kRunLeadSamples};
  SDL_AudioDeviceID audio_device_ = 0;
  bool audio_failed_ = false;  // no sound device: the queue drains on the clock
  double audio_idle_since_seconds_ = -1;
  double audio_latency_seconds_ = 0;
  std::int64_t silent_samples_done_ = 0;
};

DesktopPlatform::DesktopPlatform() {
  // A click that brings the window to the front is a press like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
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
  }
  if (video_) SDL_StartTextInput();
  audio_failed_ = SDL_InitSubSystem(SDL_INIT_AUDIO) != 0;
}

void DesktopPlatform::OpenAudio() {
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
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        presented_once_ = false;  // show the picture again
      return false;
    case SDL_MOUSEBUTTONDOWN: {
      int button = event.button.button == SDL_BUTTON_LEFT    ? kLeftButton
                   : event.button.button == SDL_BUTTON_RIGHT ? kRightButton
                                                             : -1;
      if (button < 0) return false;
      // The renderer's logical size maps window positions back to 640 x 480 pixels.
      ButtonPress& press = presses_[button];
      ++press.count;
      press.x = std::clamp(event.button.x, 0, kScreenWidth - 1);
      press.y = std::clamp(event.button.y, 0, kScreenHeight - 1);
      return true;
    }
    case SDL_KEYDOWN: {
      SDL_Keycode key = event.key.keysym.sym;
      Uint16 modifiers = event.key.keysym.mod;
      if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
        if (window_ && !event.key.repeat) {
          bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          presented_once_ = false;
        }
        return false;  // the platform keeps Alt+Enter to itself
      }
      int code = 0;
      if (key == SDLK_ESCAPE) code = kEscapeKey;
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER) code = '\r';
      if (key == SDLK_BACKSPACE) code = '\b';
      if (key == SDLK_TAB) code = '\t';
      if ((modifiers & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z) code = key - SDLK_a + 1;
      int scan_code = ExtendedScanCode(key);
      if (code == 0 && scan_code == 0) return false;  // characters come as text input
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

void DesktopPlatform::Service() {
  if (video_) {
    double now = NowSeconds();
    if (now - last_pump_seconds_ >= kPumpIntervalSeconds) {
      SDL_PumpEvents();
      last_pump_seconds_ = now;
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      HandleEvent(event);
  }
  Present();
  ServiceSound();
}

bool DesktopPlatform::OpenWindow() {
  SDL_Rect bounds{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) SDL_GetDisplayBounds(0, &bounds);
  int scale = std::max(1, std::min(bounds.w / kScreenWidth, bounds.h / kScreenHeight));
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    present_interval_seconds_ = 1.0 / mode.refresh_rate;
  // Hidden until the first picture is ready to show in it.
  window_ = SDL_CreateWindow("Tumbrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_HIDDEN);
  window_scale_ = scale;
  if (!window_) {
    video_ = false;
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_) {
    SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  }
  if (!renderer_ || !texture_) {
    video_ = false;
    return false;
  }
  frame_.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  x11_connection_ = X11ConnectionOf(window_);
  ApplyPointerVisibility();
  return true;
}

void DesktopPlatform::Present() {
  // Nothing shows while display refresh is off: the picture appears at once and complete.
  if (!video_ || !screen_.display_refresh_on()) return;
  if (!presented_once_ && screen_.generation() == 0) return;  // no blank window before a picture
  if (presented_once_ && screen_.generation() == presented_generation_) {
    present_pending_ = false;
    return;
  }
  double now = NowSeconds();
  if (presented_once_ && now - last_present_seconds_ < present_interval_seconds_) {
    present_pending_ = true;  // at most once per display refresh
    return;
  }
  if (!window_ && !OpenWindow()) return;
  std::span<const std::uint8_t> pixels = screen_.pixels();
  for (std::size_t i = 0; i < frame_.size(); ++i) frame_[i] = 0xFF000000u | kPalette[pixels[i]];
  bool background_set = false;
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) {
    // The server paints the picture itself the moment the window appears: no empty window
    // shows while the renderer draws its first frame.
    background_set = SetX11Background(window_, frame_, kScreenWidth, kScreenHeight, window_scale_);
    SDL_ShowWindow(window_);
  }
  SDL_UpdateTexture(texture_, nullptr, frame_.data(), kScreenWidth * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  if (background_set) ClearX11Background(window_);
  presented_generation_ = screen_.generation();
  presented_once_ = true;
  present_pending_ = false;
  last_present_seconds_ = now;
}

void DesktopPlatform::ApplyPointerVisibility() {
  if (video_) SDL_ShowCursor(pointer_level_ == 0 ? SDL_ENABLE : SDL_DISABLE);
}

bool DesktopPlatform::ResetPointer() {
  presses_[0] = {};
  presses_[1] = {};
  pointer_level_ = -1;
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
  Service();
  if (button != kLeftButton && button != kRightButton) return {};
  ButtonPress press = presses_[button];
  presses_[button].count = 0;
  return press;
}

std::string DesktopPlatform::ReadKey() {
  Service();
  // A closed window answers Esc until the program ends.
  if (closed_) return std::string(1, kEscapeKey);
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool DesktopPlatform::InputWaiting() const {
  return closed_ || !keys_.empty() || presses_[0].count > 0 || presses_[1].count > 0;
}

void DesktopPlatform::WaitUntil(double deadline_seconds, bool until_input) {
  while (true) {
    Service();
    if (until_input && InputWaiting()) return;
    double now = NowSeconds();
    if (now >= deadline_seconds) return;
    double wake = deadline_seconds;
    if (present_pending_) wake = std::min(wake, last_present_seconds_ + present_interval_seconds_);
    if (audio_failed_ && speaker_.Unfinished() > 0) wake = std::min(wake, now + kSoundPollSeconds);
    int wait_ms = std::max(1, static_cast<int>(std::ceil((wake - now) * 1000)));
    if (!video_) {
      SDL_Delay(static_cast<Uint32>(wait_ms));
      continue;
    }
    if (x11_connection_ >= 0) {
      // Xlib may hold events it has already read: those go to SDL before any sleep.
      if (X11EventsPending(window_) || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        SDL_PumpEvents();
        last_pump_seconds_ = NowSeconds();
        continue;
      }
      pollfd connection{x11_connection_, POLLIN, 0};
      poll(&connection, 1, wait_ms);
      // Pumped even when nothing came over the connection: a quit asked for by a signal
      // reaches SDL's queue only through a pump.
      SDL_PumpEvents();
      last_pump_seconds_ = NowSeconds();
      continue;
    }
    // Sleeps in the event queue: no busy loop while idle.
    SDL_Event event;
    bool got_event = SDL_WaitEventTimeout(&event, wait_ms);
    last_pump_seconds_ = NowSeconds();  // the wait has looked at the event queue
    if (got_event && HandleEvent(event) && until_input) {
      Service();
      return;
    }
  }
}

void DesktopPlatform::WaitForInput(double max_seconds) {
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
    Service();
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
  Service();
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
