#include "platform/speaker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace tumbrix::platform {

int ToneUnits(double duration_ticks) {
  return std::max(1, static_cast<int>(std::lround(duration_ticks * kToneUnitsPerTick)));
}

std::int64_t SamplePosition(std::int64_t units, int sample_rate_hz) {
  return std::llround(static_cast<double>(units) * sample_rate_hz / kToneUnitsPerSecond);
}

Rotation RotationOf(double radians) {
  // About the nearest quarter turn the angle is at most pi/4 away, where the Taylor series
  // to the 17th power leaves less than 1e-18.
  constexpr double kQuarterTurn = std::numbers::pi / 2;
  const int quarters = static_cast<int>(std::lround(radians / kQuarterTurn));
  const double r = radians - quarters * kQuarterTurn;
  const double r2 = r * r;
  double cos_r = 1;
  double sin_r = 1;
  for (int n = 16; n > 0; n -= 2) {
    cos_r = 1 - cos_r * r2 / (n * (n - 1));
    sin_r = 1 - sin_r * r2 / ((n + 1) * n);
  }
  sin_r *= r;
  switch (quarters & 3) {
    case 0:
      return {cos_r, sin_r};
    case 1:
      return {-sin_r, cos_r};
    case 2:
      return {-cos_r, -sin_r};
    default:
      return {sin_r, -cos_r};
  }
}

std::vector<Tone> ParseTune(std::string_view tune) {
  // Octave 0: C D E F G A B, in just intonation from C = 66 Hz.
  constexpr double kOctaveZeroHz[7] = {110, 123.75, 66, 74.25, 82.5, 88, 99};  // A to G
  int tempo = 120;
  int length = 4;
  int silent_eighths = 1;  // normal articulation: the last eighth of a note is silent
  int octave = 4;
  std::vector<Tone> tones;
  std::size_t i = 0;
  // Reads the digits at i and moves i past them; with no digit there, i stays put and the current
  // setting comes back. The cap at 100000 keeps value * 10 within int however many digits follow.
  auto number = [&](int fallback) {
    if (i >= tune.size() || !std::isdigit(static_cast<unsigned char>(tune[i]))) return fallback;
    int value = 0;
    while (i < tune.size() && std::isdigit(static_cast<unsigned char>(tune[i])))
      value = std::min(value * 10 + (tune[i++] - '0'), 100000);
    return value;
  };
  while (i < tune.size()) {
    char element = static_cast<char>(std::toupper(static_cast<unsigned char>(tune[i++])));
    switch (element) {
      case 'T':
        tempo = std::clamp(number(tempo), 32, 255);
        break;
      case 'L':
        length = std::clamp(number(length), 1, 64);
        break;
      case 'O':
        octave = std::clamp(number(octave), 0, 6);
        break;
      case '>':
        octave = std::min(octave + 1, 6);
        break;
      case '<':
        octave = std::max(octave - 1, 0);
        break;
      case 'M':
        if (i < tune.size()) {
          char mode = static_cast<char>(std::toupper(static_cast<unsigned char>(tune[i])));
          if (mode == 'S') silent_eighths = 4;
          if (mode == 'N') silent_eighths = 1;
          if (mode == 'L') silent_eighths = 0;
          // F and B change nothing here but must be consumed, or the next pass would play them as
          // notes.
          if (mode == 'S' || mode == 'N' || mode == 'L' || mode == 'F' || mode == 'B') ++i;
        }
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        // Each division rounds down to whole units.
        auto whole_units = static_cast<int>(240.0 / tempo * kToneUnitsPerSecond);
        // At the defaults, 240 / 120 * 582.6 gives 1165 whole units and a quarter note of 291; a
        // dot would make it 291 + 145 = 436. Normal articulation splits the 291 into 255 sounding
        // and 36 silent. A length given here holds for this note alone.
        int note_units = whole_units / std::clamp(number(length), 1, 64);
        if (i < tune.size() && tune[i] == '.') {
          ++i;
          note_units += note_units / 2;
        }
        int silent_units = silent_eighths == 4   ? note_units / 2
                           : silent_eighths == 1 ? note_units / 8
                                                 : 0;
        // The table starts at A, so the letter indexes it directly, and each octave doubles the
        // pitch: A in octave 2 is 110 * 4 = 440 Hz.
        double frequency_hz = kOctaveZeroHz[element - 'A'] * (1 << octave);
        if (note_units - silent_units > 0)
          tones.push_back({frequency_hz, note_units - silent_units});
        if (silent_units > 0) tones.push_back({0.0, silent_units});
        break;
      }
      default:
        break;  // blanks and anything unknown
    }
  }
  return tones;
}

Synthesiser::Synthesiser(int sample_rate_hz, int run_lead_samples)
    : sample_rate_hz_(sample_rate_hz), run_lead_samples_(std::max(0, run_lead_samples)) {}

void Synthesiser::Render(std::span<float> out, const NextTone& next_tone) {
  Advance(out.data(), static_cast<std::int64_t>(out.size()), next_tone);
}

void Synthesiser::Skip(std::int64_t sample_count, const NextTone& next_tone) {
  Advance(nullptr, sample_count, next_tone);
}

// With a null `out` the position and the tones move on but the phasors stand still, so a tone
// partly skipped resumes at the phase it had before.
void Synthesiser::Advance(float* out, std::int64_t sample_count, const NextTone& next_tone) {
  std::int64_t done = 0;
  while (done < sample_count) {
    if (!playing_) {
      std::optional<Tone> tone = next_tone();
      if (!tone) {
        // Reached only while samples are still wanted: a tone that ends exactly with the block
        // leaves the run open, and one queued before the next call joins it without a new lead.
        in_run_ = false;
        if (out) std::fill(out + done, out + sample_count, 0.0f);
        sample_position_ += sample_count - done;
        return;
      }
      StartTone(*tone);
      continue;  // a tone can be too short for a sample of its own
    }
    std::int64_t count = std::min(sample_count - done, tone_end_sample_ - sample_position_);
    if (sample_position_ < run_start_sample_) {
      count = std::min(count, run_start_sample_ - sample_position_);  // the run's lead
      if (out) std::fill(out + done, out + done + count, 0.0f);
    } else if (out) {
      Synthesise(out + done, count);
    }
    done += count;
    sample_position_ += count;
    if (sample_position_ >= tone_end_sample_) playing_ = false;
  }
}

void Synthesiser::StartTone(const Tone& tone) {
  if (!in_run_) {
    in_run_ = true;
    run_start_sample_ = sample_position_ + run_lead_samples_;
    run_units_ = 0;
  }
  run_units_ += std::max(1, tone.duration_units);
  tone_end_sample_ = run_start_sample_ + SamplePosition(run_units_, sample_rate_hz_);
  playing_ = true;
  amplitude_.clear();
  step_cos_.clear();
  step_sin_.clear();
  // A square wave is the sum of its odd harmonics at 4/(pi h); keeping only those below the
  // Nyquist frequency leaves nothing to fold back. Each starts at phase 0, so the tone does too.
  const double nyquist_hz = sample_rate_hz_ / 2.0;
  for (int harmonic = 1; tone.frequency_hz > 0 && harmonic * tone.frequency_hz < nyquist_hz;
       harmonic += 2) {
    double step = 2 * std::numbers::pi * harmonic * tone.frequency_hz / sample_rate_hz_;
    amplitude_.push_back(kSpeakerLevel * 4 / (std::numbers::pi * harmonic));
    const Rotation rotation = RotationOf(step);
    step_cos_.push_back(rotation.cos);
    step_sin_.push_back(rotation.sin);
  }
  phasor_cos_.assign(amplitude_.size(), 1.0);
  phasor_sin_.assign(amplitude_.size(), 0.0);
}

void Synthesiser::Synthesise(float* out, std::int64_t sample_count) {
  const std::size_t partials = amplitude_.size();
  double* phasor_cos = phasor_cos_.data();
  double* phasor_sin = phasor_sin_.data();
  const double* amplitude = amplitude_.data();
  const double* step_cos = step_cos_.data();
  const double* step_sin = step_sin_.data();
  for (std::int64_t s = 0; s < sample_count; ++s) {
    double sum = 0;
    for (std::size_t h = 0; h < partials; ++h) {
      sum += amplitude[h] * phasor_sin[h];
      // Turns the phasor by one step with the angle-sum formulas, sparing a sine call per sample.
      // The new cosine waits in c because the sine line still needs the old one.
      double c = phasor_cos[h] * step_cos[h] - phasor_sin[h] * step_sin[h];
      phasor_sin[h] = phasor_cos[h] * step_sin[h] + phasor_sin[h] * step_cos[h];
      phasor_cos[h] = c;
    }
    out[s] = static_cast<float>(sum);
  }
}

void RenderTones(std::span<const Tone> tones, int sample_rate_hz, std::span<float> out) {
  Synthesiser synthesiser(sample_rate_hz);
  std::size_t next = 0;
  synthesiser.Render(out, [&]() -> std::optional<Tone> {
    if (next == tones.size()) return std::nullopt;
    return tones[next++];
  });
}

std::vector<float> RenderTones(std::span<const Tone> tones, int sample_rate_hz) {
  std::int64_t units = 0;
  for (const Tone& tone : tones) units += tone.duration_units;
  std::vector<float> samples(static_cast<std::size_t>(SamplePosition(units, sample_rate_hz)));
  RenderTones(tones, sample_rate_hz, samples);
  return samples;
}

bool SpeakerQueue::TryPush(const Tone& tone) {
  std::lock_guard lock(mutex_);
  // Counts as Unfinished does, but cannot call it: that would lock the mutex this thread already
  // holds.
  if (static_cast<int>(waiting_.size()) + (synthesiser_.playing() ? 1 : 0) >= kMaxQueuedTones)
    return false;
  waiting_.push_back(tone);
  return true;
}

int SpeakerQueue::Unfinished() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size()) + (synthesiser_.playing() ? 1 : 0);
}

// Runs inside Render and Skip with the mutex already held, so it must not lock it again.
std::optional<Tone> SpeakerQueue::TakeTone() {
  if (waiting_.empty()) return std::nullopt;
  Tone tone = waiting_.front();
  waiting_.pop_front();
  return tone;
}

void SpeakerQueue::Render(std::span<float> out) {
  std::lock_guard lock(mutex_);
  // Looked at before rendering, since the last tone may end within this block, which still counts
  // as having had sound.
  bool had_sound = synthesiser_.playing() || !waiting_.empty();
  synthesiser_.Render(out, [this] { return TakeTone(); });
  idle_renders_ = had_sound ? 0 : idle_renders_ + 1;
}

void SpeakerQueue::Skip(std::int64_t sample_count) {
  std::lock_guard lock(mutex_);
  synthesiser_.Skip(sample_count, [this] { return TakeTone(); });
}

}  // namespace tumbrix::platform
