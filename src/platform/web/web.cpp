// The web backend: the screen on a canvas, the pointer, touch and keyboard from html5.h
// events, the clock from the page's monotonic clock, and the speaker as a Web Audio node fed
// from the shared tone queue. The page's side (canvas, audio node, picture file, full screen)
// is glue.js; every wait hands the page back to the browser through ASYNCIFY.
#include "platform/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keystroke.h"
#include "platform/real_time_platform.h"
#include "platform/speaker.h"
#include "platform/web/web_audio.h"

namespace {

// The page's side, in glue.js.
// Shows the rectangle (both corners included) of the 640 x 480 RGBA frame.
EM_JS(void, WebPresent, (const std::uint32_t* rgba, int left, int top, int right, int bottom),
      { Module.tumbrix.present(rgba, left, top, right - left + 1, bottom - top + 1); });
EM_ASYNC_JS(void, WebWait, (double max_milliseconds),
            { await Module.tumbrix.wait(max_milliseconds); });
EM_JS(void, WebWake, (), { Module.tumbrix.wake(); });
EM_JS(void, WebShowPointer, (int visible), { Module.tumbrix.showPointer(visible != 0); });
EM_JS(double, WebTimeOfDaySeconds, (), {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
         now.getMilliseconds() / 1000;
});
// 0: no sound yet (the player has not pressed anything), 1: running, 2: suspended.
EM_JS(int, WebAudioState, (), { return Module.tumbrix.audioState(); });
EM_JS(void, WebAudioResume, (), { Module.tumbrix.resumeAudio(); });
EM_JS(void, WebAudioSuspend, (), { Module.tumbrix.suspendAudio(); });
// A press's position on the canvas to a fraction of a CSS pixel, which html5.h rounds to whole
// ones (too coarse where a game pixel is smaller than a CSS pixel); `whole` when the page has
// none. `touch_id` is -1 for the mouse.
EM_JS(double, WebPressPosition, (int touch_id, int axis, double whole),
      { return Module.tumbrix.pressPosition(touch_id, axis, whole); });
EM_JS(void, WebGameEnded, (int status, const char* console_text),
      { Module.tumbrix.ended(status, UTF8ToString(console_text)); });
EM_JS(void, WebTonePlayed, (double frequency_hz, int duration_units),
      { Module.tumbrix.tonePlayed(frequency_hz, duration_units); });
// The words the page hands the running game: whether one waits, and the oldest of them, in
// memory of the module's (0 when none waits).
EM_JS(int, WebPageRequestWaiting, (), { return Module.tumbrix.requestWaiting() ? 1 : 0; });
EM_JS(char*, WebTakePageRequest, (), {
  const word = Module.tumbrix.takeRequest();
  if (!word) return 0;  // none waits (an empty word is no request either)
  const size = lengthBytesUTF8(word) + 1;
  const text = _malloc(size);
  stringToUTF8(word, text, size);
  return text;
});

}  // namespace

namespace tumbrix::platform {
namespace {

// Two blocks of silence before a run of tones: a tone keeps its place in the run even when the
// node asks for the next block a little before the program has queued the tone.
constexpr int kRunLeadSamples = 2 * kWebAudioBlockSamples;
// A touch held this long is a right press.
constexpr double kLongPressSeconds = 0.5;
// A node that has asked for nothing this long while tones wait is not playing: the queue then
// drains on the clock, so the game never stalls on a silent page.
constexpr double kAudioStallSeconds = 0.25;
constexpr char kCanvas[] = "#screen";

// The page's key names, as the shared rules name them.
Keystroke Named(std::string_view name) {
  struct Extended {
    std::string_view name;
    Key key;
  };
  static constexpr Extended kExtendedKeys[] = {{"F1", Key::F1},
                                               {"F2", Key::F2},
                                               {"F3", Key::F3},
                                               {"F4", Key::F4},
                                               {"F5", Key::F5},
                                               {"F6", Key::F6},
                                               {"F7", Key::F7},
                                               {"F8", Key::F8},
                                               {"F9", Key::F9},
                                               {"F10", Key::F10},
                                               {"F11", Key::F11},
                                               {"F12", Key::F12},
                                               {"Home", Key::Home},
                                               {"ArrowUp", Key::Up},
                                               {"PageUp", Key::PageUp},
                                               {"ArrowLeft", Key::Left},
                                               {"ArrowRight", Key::Right},
                                               {"End", Key::End},
                                               {"ArrowDown", Key::Down},
                                               {"PageDown", Key::PageDown},
                                               {"Insert", Key::Insert},
                                               {"Delete", Key::Delete}};
  Keystroke press;
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    press.letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  if (name == "Escape") press.kind = Keystroke::Kind::kEscape;
  if (name == "Enter") press.kind = Keystroke::Kind::kEnter;
  if (name == "Backspace") press.kind = Keystroke::Kind::kBackspace;
  if (name == "Tab") press.kind = Keystroke::Kind::kTab;
  for (const Extended& extended : kExtendedKeys) {
    if (extended.name != name) continue;
    press.kind = Keystroke::Kind::kExtended;
    press.extended = extended.key;
  }
  return press;
}

// Keys whose browser action (scrolling, leaving the page's focus) would get in the game's way.
bool KeepFromBrowser(std::string_view key) {
  return key == " " || key == "Tab" || key == "Backspace" || key == "Home" || key == "End" ||
         key == "PageUp" || key == "PageDown" || key.starts_with("Arrow");
}

class WebPlatform final : public RealTimePlatform {
 public:
  WebPlatform();
  ~WebPlatform() override;
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  double TimeOfDaySeconds() override;

  // The audio node's side: fills one block.
  void RenderAudio(std::span<float> out);

 private:
  static EM_BOOL OnMouseDown(int event_type, const EmscriptenMouseEvent* event, void* user_data);
  static EM_BOOL OnKeyDown(int event_type, const EmscriptenKeyboardEvent* event, void* user_data);
  static EM_BOOL OnTouch(int event_type, const EmscriptenTouchEvent* event, void* user_data);

  double NowSeconds() const override;
  // Hands the page back to the browser until `deadline_seconds` or, with `until_input`, the
  // first input.
  void WaitUntil(double deadline_seconds, bool until_input) override;
  // The page's events come by callback: only the sound needs looking after.
  void ServiceBeforeRead() override { ServiceSound(); }
  // The page's thread goes back to the browser, which paints and takes events, for no longer
  // than a timer of no delay takes.
  void YieldBetweenSlices() override {
    ServiceSound();
    Present();
    WebWait(0);
  }
  void ServiceAfterTone() override { ServiceSound(); }
  bool PreparePointer() override { return true; }  // a page always has a pointer or a touch
  void ApplyPointerVisibility(bool visible) override { WebShowPointer(visible ? 1 : 0); }
  bool SoundDeviceFeeding(double now_seconds) override;
  bool SoundDeviceRunning() override { return WebAudioState() == 1; }
  void RestSoundDevice() override;
  void ToneQueued(const Tone& tone) override;
  double SoundDeviceBacklogSeconds() override;

  bool PageHidden() const;
  // A press at a position in canvas (CSS) pixels.
  void Press(int button, double canvas_x, double canvas_y);
  bool AcceptKey(const EmscriptenKeyboardEvent& event);
  void Present();

  std::vector<std::uint32_t> frame_;
  std::uint64_t presented_generation_ = 0;
  bool presented_once_ = false;

  // The touch that may become a press: where and when it began.
  bool touch_tracked_ = false;
  int touch_id_ = 0;
  double touch_x_ = 0;
  double touch_y_ = 0;
  double touch_start_seconds_ = 0;

  double last_render_seconds_ = -1;
  double resume_requested_seconds_ = -1;
  int last_audio_state_ = 0;
  bool audio_suspended_ = false;  // by the game, for want of tones
};

WebPlatform* live_platform = nullptr;

WebPlatform::WebPlatform() : RealTimePlatform(kSampleRateHz, kRunLeadSamples) {
  frame_.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  emscripten_set_mousedown_callback(kCanvas, this, false, &WebPlatform::OnMouseDown);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false,
                                  &WebPlatform::OnKeyDown);
  emscripten_set_touchstart_callback(kCanvas, this, false, &WebPlatform::OnTouch);
  emscripten_set_touchend_callback(kCanvas, this, false, &WebPlatform::OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, false, &WebPlatform::OnTouch);
  live_platform = this;
}

WebPlatform::~WebPlatform() {
  // The last screen (black once the game has ended) stays on the page.
  Present();
  emscripten_set_mousedown_callback(kCanvas, nullptr, false, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
  emscripten_set_touchstart_callback(kCanvas, nullptr, false, nullptr);
  emscripten_set_touchend_callback(kCanvas, nullptr, false, nullptr);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, false, nullptr);
  WebShowPointer(1);
  live_platform = nullptr;
}

double WebPlatform::NowSeconds() const { return emscripten_get_now() / 1000.0; }

bool WebPlatform::PageHidden() const {
  EmscriptenVisibilityChangeEvent visibility{};
  return emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS &&
         visibility.hidden;
}

void WebPlatform::Press(int button, double canvas_x, double canvas_y) {
  double width = 0;
  double height = 0;
  if (emscripten_get_element_css_size(kCanvas, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS ||
      width <= 0 || height <= 0)
    return;
  // The canvas shows the screen at a whole factor: its size maps back to 640 x 480 pixels.
  input_.pointer.Press(button, static_cast<int>(std::floor(canvas_x * kScreenWidth / width)),
                       static_cast<int>(std::floor(canvas_y * kScreenHeight / height)));
  WebWake();
}

EM_BOOL WebPlatform::OnMouseDown(int, const EmscriptenMouseEvent* event, void* user_data) {
  auto* platform = static_cast<WebPlatform*>(user_data);
  int button = event->button == 0 ? kLeftButton : event->button == 2 ? kRightButton : -1;
  if (button < 0 || platform->PageHidden()) return false;
  platform->Press(button, WebPressPosition(-1, 0, static_cast<double>(event->targetX)),
                  WebPressPosition(-1, 1, static_cast<double>(event->targetY)));
  return true;
}

EM_BOOL WebPlatform::OnTouch(int event_type, const EmscriptenTouchEvent* event, void* user_data) {
  auto* platform = static_cast<WebPlatform*>(user_data);
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    if (!touch.isChanged) continue;
    if (event_type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (platform->touch_tracked_) continue;  // a second finger changes nothing
      platform->touch_tracked_ = true;
      platform->touch_id_ = touch.identifier;
      platform->touch_x_ =
          WebPressPosition(touch.identifier, 0, static_cast<double>(touch.targetX));
      platform->touch_y_ =
          WebPressPosition(touch.identifier, 1, static_cast<double>(touch.targetY));
      platform->touch_start_seconds_ = platform->NowSeconds();
    } else if (platform->touch_tracked_ && touch.identifier == platform->touch_id_) {
      platform->touch_tracked_ = false;
      if (event_type != EMSCRIPTEN_EVENT_TOUCHEND || platform->PageHidden()) continue;
      double held = platform->NowSeconds() - platform->touch_start_seconds_;
      platform->Press(held >= kLongPressSeconds ? kRightButton : kLeftButton, platform->touch_x_,
                      platform->touch_y_);
    }
  }
  // No mouse events made up from the touch, no magnifier, no menu. A touchcancel cannot be
  // cancelled: asking would only earn a warning.
  return event_type != EMSCRIPTEN_EVENT_TOUCHCANCEL;
}

bool WebPlatform::AcceptKey(const EmscriptenKeyboardEvent& event) {
  const std::string_view key(event.key);
  Keystroke press = Named(key);
  press.alt = event.altKey;
  press.ctrl = event.ctrlKey;
  press.repeat = event.repeat != 0;
  const KeystrokeOutcome outcome = TakeKeystroke(press, input_.keys);
  // Alt+Enter is the page's (full screen).
  if (outcome == KeystrokeOutcome::kFullScreen) return false;
  if (outcome == KeystrokeOutcome::kText) {
    // The page names a key by the one printable ASCII character it types.
    if (key.size() != 1 || event.ctrlKey || event.metaKey) return false;
    const auto character = static_cast<unsigned char>(key[0]);
    if (character < 32 || character > 126) return false;
    input_.keys.PushCharacter(static_cast<char>(character), press.repeat);
  }
  WebWake();
  return KeepFromBrowser(key);
}

EM_BOOL WebPlatform::OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* user_data) {
  auto* platform = static_cast<WebPlatform*>(user_data);
  if (platform->PageHidden()) return false;
  return platform->AcceptKey(*event);
}

void WebPlatform::Present() {
  // Nothing shows while display refresh is off: the picture appears at once and complete.
  if (!screen_.display_refresh_on()) return;
  if (presented_once_ && screen_.generation() == presented_generation_) return;
  // Only what changed since the last present is converted and drawn: a stone is a small
  // part of a large canvas.
  ScreenArea area{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  if (presented_once_) {
    area = screen_.changed_area();
    area.bottom = std::min(area.bottom, kScreenHeight - 1);
  }
  screen_.ForgetChangedArea();
  presented_generation_ = screen_.generation();
  presented_once_ = true;
  if (area.empty()) return;  // only the unseen rows changed
  std::span<const std::uint8_t> pixels = screen_.pixels();
  for (int y = area.top; y <= area.bottom; ++y) {
    for (int x = area.left; x <= area.right; ++x) {
      const auto i = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
      // Canvas byte order R, G, B, A: little-endian words 0xAABBGGRR.
      const std::uint32_t rgb = kPalette[pixels[i]];
      frame_[i] = 0xFF000000u | (rgb & 0x00FF00u) | (rgb >> 16 & 0xFFu) | (rgb & 0xFFu) << 16;
    }
  }
  WebPresent(frame_.data(), area.left, area.top, area.right, area.bottom);
}

void WebPlatform::WaitUntil(double deadline_seconds, bool until_input) {
  while (true) {
    ServiceSound();
    if (until_input && (input_.InputWaiting() || WebPageRequestWaiting() != 0)) return;
    const double now = NowSeconds();
    if (now >= deadline_seconds) return;
    double wake = deadline_seconds;
    if (DrainingTonesWait()) wake = std::min(wake, now + kSoundPollSeconds);
    // The page paints only while the game waits: this is the moment to show the screen.
    Present();
    WebWait((wake - now) * 1000.0);
  }
}

double WebPlatform::TimeOfDaySeconds() { return WebTimeOfDaySeconds(); }

void WebPlatform::RenderAudio(std::span<float> out) {
  last_render_seconds_ = NowSeconds();
  speaker().Render(out);
}

bool WebPlatform::SoundDeviceFeeding(double now_seconds) {
  const int audio_state = WebAudioState();
  // The node was just made by the player's first press: it gets the same grace as a resume.
  if (audio_state != 0 && last_audio_state_ == 0) resume_requested_seconds_ = now_seconds;
  last_audio_state_ = audio_state;
  return audio_state != 0 &&
         now_seconds - std::max(last_render_seconds_, resume_requested_seconds_) <
             kAudioStallSeconds;
}

void WebPlatform::RestSoundDevice() {
  WebAudioSuspend();
  audio_suspended_ = true;
}

void WebPlatform::ToneQueued(const Tone& tone) {
  WebTonePlayed(tone.frequency_hz, tone.duration_units);
  // Only a node the game put to rest is woken: one the browser keeps from running gets a single
  // chance, then the tones drain on the clock.
  if (audio_suspended_ && WebAudioState() == 2) {
    WebAudioResume();
    resume_requested_seconds_ = NowSeconds();
  }
  audio_suspended_ = false;
}

double WebPlatform::SoundDeviceBacklogSeconds() {
  // The node still holds its lead and its last block.
  return draining_on_clock() ? 0.0 : 2.0 * kWebAudioBlockSamples / kSampleRateHz;
}

}  // namespace

std::unique_ptr<Platform> CreateWebPlatform() { return std::make_unique<WebPlatform>(); }

void ReportWebGameEnded(int status, const std::string& console_text) {
  WebGameEnded(status, console_text.c_str());
}

std::optional<std::string> TakeWebPageRequest() {
  char* text = WebTakePageRequest();
  if (text == nullptr) return std::nullopt;
  std::string word(text);
  std::free(text);
  return word;
}

}  // namespace tumbrix::platform

// Called by the audio node in glue.js for each block of samples.
extern "C" EMSCRIPTEN_KEEPALIVE void tumbrix_render_audio(float* out, int sample_count) {
  std::span<float> block(out, static_cast<std::size_t>(std::max(0, sample_count)));
  if (tumbrix::platform::live_platform == nullptr) {
    std::fill(block.begin(), block.end(), 0.0f);
    return;
  }
  tumbrix::platform::live_platform->RenderAudio(block);
}

// The synthesiser's own rendering of a run of tones (frequency, units pairs), for the page's
// sound check: what the audio node was given must equal this.
extern "C" EMSCRIPTEN_KEEPALIVE void tumbrix_render_tones(const double* tones, int tone_count,
                                                          float* out, int sample_count) {
  using tumbrix::platform::Tone;
  std::vector<Tone> run;
  for (int i = 0; i < tone_count; ++i)
    run.push_back({tones[2 * i], static_cast<int>(tones[2 * i + 1])});
  tumbrix::platform::RenderTones(
      run, tumbrix::platform::kSampleRateHz,
      std::span<float>(out, static_cast<std::size_t>(std::max(0, sample_count))));
}
