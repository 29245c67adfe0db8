// The speaker every backend shares: the sample rate, tone lengths, the tune notation, the
// synthesiser that turns a run of tones into samples, and the queue that an audio thread plays
// from.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/timer.h"

namespace tumbrix::platform {

// Every backend renders its sound at this rate: the window's device, the page's audio node and
// the headless recording.
inline constexpr int kSampleRateHz = 48000;
inline constexpr double kToneUnitsPerSecond = kTicksPerSecond * kToneUnitsPerTick;
inline constexpr int kMaxQueuedTones = 32;
// Peak of the ideal square wave, full scale being 1: loud enough to hear, far from clipping.
inline constexpr double kSpeakerLevel = 0.25;

// One entry of the tone queue; a frequency of 0 is a rest.
struct Tone {
  double frequency_hz = 0;
  int duration_units = 0;

  bool operator==(const Tone&) const = default;
};

// A duration in ticks as whole 1/32-tick units: rounded, and at least one.
int ToneUnits(double duration_ticks);

// The sample at which a run of back-to-back tones has lasted `units`: computed from the whole
// run so far, never summed tone by tone, so that long runs do not drift.
std::int64_t SamplePosition(std::int64_t units, int sample_rate_hz);

// The tones and rests of a tune in the music notation: T tempo, L length, MS/MN/ML
// articulation, O octave, notes A to G with an optional length and dot, > and < octave steps.
std::vector<Tone> ParseTune(std::string_view tune);

// The cosine and sine of an angle from 0 to pi, within a few units of the last place: every
// phasor step of the synthesiser is such an angle. The C library's cos and sin would bring the
// reduction of huge angles along, a table and code of 6 KB, into the page's module.
struct Rotation {
  double cos = 1;
  double sin = 0;
};
Rotation RotationOf(double radians);

// Band-limited square waves, tone after tone. Tones that follow each other without a gap form a
// run; a tone of the run ends at the sample SamplePosition gives for the run's units so far.
class Synthesiser {
 public:
  using NextTone = std::function<std::optional<Tone>()>;

  // A run starts `run_lead_samples` of silence after its first tone is taken: an audio device
  // asks for samples ahead of time, and without a lead it could reach the end of a tone before
  // the program, keeping time, has asked for the next one.
  explicit Synthesiser(int sample_rate_hz, int run_lead_samples = 0);

  // Fills `out`, asking `next_tone` for a tone whenever the previous one has ended; where it
  // has none the run ends and the rest of `out` is silence (exact zeros).
  void Render(std::span<float> out, const NextTone& next_tone);
  // Moves on by `sample_count` samples, taking tones as Render would, without computing them.
  void Skip(std::int64_t sample_count, const NextTone& next_tone);

  bool playing() const { return playing_; }

 private:
  void Advance(float* out, std::int64_t sample_count, const NextTone& next_tone);
  void StartTone(const Tone& tone);
  void Synthesise(float* out, std::int64_t sample_count);

  int sample_rate_hz_;
  int run_lead_samples_;
  std::int64_t sample_position_ = 0;
  bool in_run_ = false;
  std::int64_t run_start_sample_ = 0;
  std::int64_t run_units_ = 0;
  bool playing_ = false;
  std::int64_t tone_end_sample_ = 0;
  // One rotating phasor per odd harmonic below the Nyquist frequency.
  std::vector<double> amplitude_, step_cos_, step_sin_, phasor_cos_, phasor_sin_;
};

// A run of back-to-back tones (rests for the gaps) rendered from its start into `out`; what
// lies past the run's end is silence. The one rendering that headless runs, the page's sound
// check, the benches and the tests compare against.
void RenderTones(std::span<const Tone> tones, int sample_rate_hz, std::span<float> out);
// The same, exactly as long as the run.
std::vector<float> RenderTones(std::span<const Tone> tones, int sample_rate_hz);

// The tone queue between the program and the audio thread: at most kMaxQueuedTones tones that
// have not finished, the one sounding included.
class SpeakerQueue {
 public:
  explicit SpeakerQueue(int sample_rate_hz, int run_lead_samples = 0)
      : synthesiser_(sample_rate_hz, run_lead_samples) {}

  // False, and nothing queued, while kMaxQueuedTones tones have not finished.
  bool TryPush(const Tone& tone);
  int Unfinished() const;
  // The audio thread's side.
  void Render(std::span<float> out);
  // With no sound device the queue drains on the clock.
  void Skip(std::int64_t sample_count);
  // Render calls in a row that found nothing to play.
  int idle_renders() const { return idle_renders_.load(); }

 private:
  std::optional<Tone> TakeTone();

  mutable std::mutex mutex_;
  std::deque<Tone> waiting_;
  Synthesiser synthesiser_;
  std::atomic<int> idle_renders_ = 0;
};

}  // namespace tumbrix::platform
