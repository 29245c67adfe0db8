// The headless backend: scripted pointer presses, keys and requests to end, a virtual clock that
// moves only when the program waits, a fixed time of day, and the speaker as a log of tones. A
// run is reproducible to the sample and takes no real time. Scripted input goes through the same
// input state as a window's and a page's, so the tests play by the same rules of input: Esc
// first, a key buffer of 16, held keys that do not pile up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_state.h"
#include "platform/platform.h"
#include "platform/speaker.h"

namespace tumbrix::platform {

struct HeadlessOptions {
  // The time of day when the run starts, in seconds since midnight.
  double time_of_day_seconds = 12 * 3600.0;
  bool pointer_present = true;
  // Once every scripted input has been read, the keyboard answers Esc, as a closed window
  // would, so that a scripted game always ends.
  bool escape_when_script_ends = true;
  int sample_rate_hz = kSampleRateHz;
  // The tone log keeps at least the latest this many tones (never fewer than a full queue);
  // older ones are dropped in batches, so that a run of any length holds bounded memory.
  std::size_t tone_log_limit = std::size_t{1} << 16;
};

// A tone as the speaker played it; the virtual clock counts in units of 1/32 tick.
struct LoggedTone {
  double frequency_hz = 0;  // 0 for a rest
  int duration_units = 0;
  std::int64_t start_units = 0;

  std::int64_t end_units() const { return start_units + duration_units; }
  bool operator==(const LoggedTone&) const = default;
};

class HeadlessPlatform final : public Platform {
 public:
  explicit HeadlessPlatform(HeadlessOptions options = {});

  // The script: input that arrives when the virtual clock reaches `at_seconds`.
  void ScheduleButtonPress(double at_seconds, int button, int x, int y);
  // `key` as ReadKey will return it: one character, or "\0" and a scan code. A `repeat` is a
  // held key's repeat, kept or dropped as the shared key rules say. Throws
  // std::invalid_argument for a key in no such form.
  void ScheduleKey(double at_seconds, std::string key, bool repeat = false);
  // The system asks the program to end when the virtual clock reaches `at_seconds`, as a signal
  // or the window's close box does: a wait that would go past that moment stops there and
  // throws EndRequested, and so does every wait after it; the keyboard answers Esc.
  void ScheduleEndRequest(double at_seconds);

  bool ResetPointer() override;
  void ShowPointer() override;
  void HidePointer() override;
  ButtonPress ReadButtonPress(int button) override;
  std::string ReadKey() override;
  void WaitForInput(double max_seconds) override;

  double TimeOfDaySeconds() override;
  void Pause(double seconds) override;

  void PlayTone(int frequency_hz, double duration_ticks) override;
  void PlayTune(std::string_view tune) override;
  void FinishSound() override;
  void SetWindowTitle(std::string_view title) override { window_title_ = title; }

  // What a test looks at.
  const std::string& window_title() const { return window_title_; }
  std::int64_t elapsed_units() const { return now_units_; }
  double elapsed_seconds() const;
  bool pointer_visible() const { return input_.pointer.visible(); }
  // The tones played, oldest first, less the `dropped_tones()` oldest beyond the log's limit.
  const std::vector<LoggedTone>& tone_log() const { return tone_log_; }
  std::uint64_t dropped_tones() const { return dropped_tones_; }
  // Tones that have not finished at the current virtual time.
  int UnfinishedTones() const;
  // The speaker's samples from time 0 (from the first tone kept, once tones were dropped) to
  // the end of the last tone, by the shared synthesiser.
  std::vector<float> RenderSound() const;
  // The visible 640 x 480 screen as a palette PNG (in builds with PNG).
  bool SaveScreenPng(const std::string& path, std::string& error) const;

 private:
  enum class Arrival { kButtonPress, kKey, kEndRequest };
  struct ScriptedInput {
    std::int64_t at_units = 0;
    Arrival arrival = Arrival::kButtonPress;
    int button = 0;
    int x = 0;
    int y = 0;
    std::string key;
    bool repeat = false;
  };

  void Schedule(ScriptedInput input);
  // Moves the clock on to `units`, or only to a request to end that comes before.
  void AdvanceTo(std::int64_t units);
  void ThrowIfEndRequested() const;
  void DeliverDueInput();
  void QueueTone(const Tone& tone);

  HeadlessOptions options_;
  std::int64_t now_units_ = 0;
  std::deque<ScriptedInput> script_;
  InputState input_;
  bool escape_armed_ = false;
  std::vector<LoggedTone> tone_log_;
  std::uint64_t dropped_tones_ = 0;
  std::string window_title_ = "Tumbrix";
};

// The headless backend, as the desktop's and the page's are made; a test that scripts it by
// value may build a HeadlessPlatform directly.
std::unique_ptr<HeadlessPlatform> CreateHeadlessPlatform(HeadlessOptions options = {});

}  // namespace tumbrix::platform
