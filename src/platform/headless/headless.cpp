#include "platform/headless/headless.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/real_time_platform.h"
#include "platform/speaker.h"

namespace tumbrix::platform {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// Rounds up, so that nothing comes before its time. The small subtraction keeps a product a hair
// above a whole unit, through floating-point error, from being pushed to the next one.
std::int64_t UnitsAtOrAfter(double seconds) {
  return static_cast<std::int64_t>(std::ceil(std::max(0.0, seconds) * kToneUnitsPerSecond - 1e-9));
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options) : options_(options) {
  // The log must hold a full queue, since UnfinishedTones and QueueTone find the unfinished tones
  // at its end and trimming must not drop one of them.
  options_.tone_log_limit =
      std::max(options_.tone_log_limit, static_cast<std::size_t>(kMaxQueuedTones));
}

void HeadlessPlatform::ScheduleButtonPress(double at_seconds, int button, int x, int y) {
  Schedule({UnitsAtOrAfter(at_seconds), Arrival::kButtonPress, button, x, y, {}});
}

void HeadlessPlatform::ScheduleKey(double at_seconds, std::string key, bool repeat) {
  const bool character = key.size() == 1;
  const bool scan_code = key.size() == 2 && key[0] == '\0';
  if (!character && !scan_code)
    throw std::invalid_argument("not a key as ReadKey returns it: one character or \\0 and a code");
  Schedule({UnitsAtOrAfter(at_seconds), Arrival::kKey, 0, 0, 0, std::move(key), repeat});
}

void HeadlessPlatform::ScheduleEndRequest(double at_seconds) {
  Schedule({UnitsAtOrAfter(at_seconds), Arrival::kEndRequest, 0, 0, 0, {}});
}

void HeadlessPlatform::Schedule(ScriptedInput input) {
  // upper_bound puts an input behind those of the same time, so equal times keep the order in
  // which they were scheduled.
  auto later = std::upper_bound(
      script_.begin(), script_.end(), input.at_units,
      [](std::int64_t at, const ScriptedInput& other) { return at < other.at_units; });
  script_.insert(later, std::move(input));
  // New input takes back an Esc that was about to come; input already due is delivered at once,
  // without waiting for the clock to move.
  escape_armed_ = false;
  DeliverDueInput();
}

void HeadlessPlatform::DeliverDueInput() {
  while (!script_.empty() && script_.front().at_units <= now_units_) {
    ScriptedInput& input = script_.front();
    if (input.arrival == Arrival::kEndRequest) {
      input_.keys.Close();
    } else if (input.arrival == Arrival::kButtonPress) {
      input_.pointer.Press(input.button, input.x, input.y);
    } else if (input.key.size() == 1) {
      input_.keys.PushCharacter(input.key[0], input.repeat);
    } else {
      input_.keys.PushScanCode(static_cast<unsigned char>(input.key[1]), input.repeat);
    }
    script_.pop_front();
  }
}

void HeadlessPlatform::AdvanceTo(std::int64_t units) {
  for (const ScriptedInput& input : script_) {
    if (input.at_units > units) break;
    if (input.arrival == Arrival::kEndRequest) units = input.at_units;
  }
  now_units_ = std::max(now_units_, units);
  DeliverDueInput();
}

void HeadlessPlatform::ThrowIfEndRequested() const {
  if (input_.keys.closed()) throw EndRequested();
}

bool HeadlessPlatform::ResetPointer() {
  input_.pointer.Reset();
  return options_.pointer_present;
}

void HeadlessPlatform::ShowPointer() { input_.pointer.Show(); }

void HeadlessPlatform::HidePointer() { input_.pointer.Hide(); }

ButtonPress HeadlessPlatform::ReadButtonPress(int button) { return input_.pointer.Take(button); }

// With the script and all input used up, the first empty read returns "" and arms Esc; the
// following reads return Esc until something new is scheduled. An unread button press holds this
// off.
std::string HeadlessPlatform::ReadKey() {
  std::string key = input_.keys.Take();
  if (!key.empty()) return key;
  if (options_.escape_when_script_ends && script_.empty() && !input_.InputWaiting()) {
    // The pass that read the last input still gets to act on it; Esc comes in the next one.
    if (escape_armed_) return std::string(1, kEscapeKey);
    escape_armed_ = true;
  }
  return "";
}

void HeadlessPlatform::WaitForInput(double max_seconds) {
  ThrowIfEndRequested();
  if (input_.InputWaiting() || escape_armed_) return;
  std::int64_t deadline = now_units_ + std::max<std::int64_t>(1, UnitsAtOrAfter(max_seconds));
  if (!script_.empty()) deadline = std::min(deadline, script_.front().at_units);
  AdvanceTo(deadline);
  ThrowIfEndRequested();
}

double HeadlessPlatform::elapsed_seconds() const {
  return static_cast<double>(now_units_) / kToneUnitsPerSecond;
}

double HeadlessPlatform::TimeOfDaySeconds() {
  // Wraps at midnight: a start at 86390 with 20 seconds elapsed gives 10.
  return std::fmod(options_.time_of_day_seconds + elapsed_seconds(), kSecondsPerDay);
}

void HeadlessPlatform::Pause(double seconds) {
  ThrowIfEndRequested();
  // n tick changes: the first comes at the next tick, wherever the clock stands.
  const long ticks = PauseTicks(seconds);
  if (ticks <= 0) return;
  AdvanceTo((now_units_ / kToneUnitsPerTick + ticks) * kToneUnitsPerTick);
  ThrowIfEndRequested();
}

int HeadlessPlatform::UnfinishedTones() const {
  int count = 0;
  for (auto tone = tone_log_.rbegin(); tone != tone_log_.rend(); ++tone) {
    // No tone starts before its predecessor ends, so everything older than the first finished tone
    // has finished too.
    if (tone->end_units() <= now_units_) break;
    ++count;
  }
  return count;
}

void HeadlessPlatform::QueueTone(const Tone& tone) {
  ThrowIfEndRequested();
  // A full queue holds the program back until the tone sounding now has finished.
  while (UnfinishedTones() >= kMaxQueuedTones) {
    AdvanceTo(
        tone_log_[tone_log_.size() - static_cast<std::size_t>(UnfinishedTones())].end_units());
    ThrowIfEndRequested();
  }
  std::int64_t start =
      tone_log_.empty() ? now_units_ : std::max(now_units_, tone_log_.back().end_units());
  tone_log_.push_back({tone.frequency_hz, tone.duration_units, start});
  // Dropping only once twice the limit has gathered keeps the cost per tone constant.
  if (tone_log_.size() >= 2 * options_.tone_log_limit) {
    const std::size_t dropped = tone_log_.size() - options_.tone_log_limit;
    tone_log_.erase(tone_log_.begin(), tone_log_.begin() + static_cast<std::ptrdiff_t>(dropped));
    dropped_tones_ += dropped;
  }
}

void HeadlessPlatform::PlayTone(int frequency_hz, double duration_ticks) {
  QueueTone({static_cast<double>(std::max(0, frequency_hz)), ToneUnits(duration_ticks)});
}

void HeadlessPlatform::PlayTune(std::string_view tune) {
  // A long tune already moves the clock here, whenever the queue is full.
  for (const Tone& tone : ParseTune(tune)) QueueTone(tone);
  FinishSound();
}

void HeadlessPlatform::FinishSound() {
  ThrowIfEndRequested();
  if (!tone_log_.empty()) AdvanceTo(tone_log_.back().end_units());
  ThrowIfEndRequested();
}

std::vector<float> HeadlessPlatform::RenderSound() const {
  if (tone_log_.empty()) return {};
  // One run from time 0, the silences between tones as rests: every boundary then falls on
  // the sample of its exact time.
  std::vector<Tone> run;
  // Once tones were dropped, their time is left out instead of being rendered as one long rest.
  const std::int64_t first_units = dropped_tones_ == 0 ? 0 : tone_log_.front().start_units;
  std::int64_t cursor = first_units;
  for (const LoggedTone& tone : tone_log_) {
    if (tone.start_units > cursor)
      run.push_back({0.0, static_cast<int>(tone.start_units - cursor)});
    run.push_back({tone.frequency_hz, tone.duration_units});
    cursor = tone.end_units();
  }
  return RenderTones(run, options_.sample_rate_hz);
}

std::unique_ptr<HeadlessPlatform> CreateHeadlessPlatform(HeadlessOptions options) {
  return std::make_unique<HeadlessPlatform>(options);
}

}  // namespace tumbrix::platform
