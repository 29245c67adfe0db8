// Tone lengths, the tune notation, the synthesiser's timing and spectrum, and the tone queue.
#include "platform/speaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace tumbrix::platform {
namespace {

// Lengths here are in samples at this rate. By the totals the tests expect, one duration unit
// comes to about 82.388 samples, so ten units end at 823.9, which is sample 824.
constexpr int kRate = 48000;

TEST(ToneUnitsTest, DurationsRoundToWholeUnitsOfAtLeastOne) {
  // The pairs fit 32 units to a tick, rounded to nearest: 0.3 gives 9.6 and so 10, 0.4 gives 12.8
  // and so 13, and 0.1 gives 3.2 and so 3. The last two would round to 0 and are raised to 1, so
  // even a zero-length request yields a tone.
  const std::pair<double, int> cases[] = {{0.3, 10}, {0.4, 13}, {0.05, 2}, {0.1, 3},
                                          {0.2, 6},  {1.0, 32}, {0.01, 1}, {0.0, 1}};
  for (auto [ticks, units] : cases) EXPECT_EQ(ToneUnits(ticks), units) << ticks;
}

// The sample index at which each tone was taken, and where the last one ended.
std::vector<std::int64_t> Boundaries(const std::vector<Tone>& tones) {
  // Rendering one sample per call is what makes the positions exact: the synthesiser calls back
  // when it needs the next tone, and `sample` then holds the index of the sample being rendered.
  Synthesiser synthesiser(kRate);
  std::vector<std::int64_t> boundaries;
  std::size_t next = 0;
  std::int64_t sample = 0;
  float out[1];
  // The loop wants one boundary more than there are tones. The extra one is the request made when
  // the last tone has ended, which is recorded before the callback answers with no tone.
  while (boundaries.size() <= tones.size()) {
    synthesiser.Render(out, [&]() -> std::optional<Tone> {
      boundaries.push_back(sample);
      if (next == tones.size()) return std::nullopt;
      return tones[next++];
    });
    ++sample;
  }
  return boundaries;
}

TEST(SynthesiserTest, RunsOfTonesEndAtTheExactSampleOfTheirTotalLength) {
  // A thousand one-unit tones expose accumulated rounding. Ends come from the running total, so
  // the second falls at 164.78, rounded to 165, rather than at twice 82, and the last at 82388.
  std::vector<std::int64_t> ends = Boundaries(std::vector<Tone>(1000, Tone{440, 1}));
  EXPECT_EQ(ends.back(), 82388) << "each tone rounded on its own would end at 82000";
  EXPECT_EQ(ends[1], 82);
  EXPECT_EQ(ends[2], 165);
  EXPECT_EQ(Boundaries({{1000, 13}}).back(), 1071);
  // The stone click: 10, 13 and 10 units end at 823.9, 1894.9 and 2718.8 samples.
  EXPECT_EQ(Boundaries({{500, 10}, {1000, 13}, {500, 10}}),
            (std::vector<std::int64_t>{0, 824, 1895, 2719}));
}

// The buffer size is the caller's choice and may be longer or shorter than the run. Tests use a
// longer one to look at the silence after the end and a shorter one to stay inside a sounding
// tone.
std::vector<float> RenderAll(const std::vector<Tone>& tones, std::size_t sample_count) {
  std::vector<float> samples(sample_count);
  RenderTones(tones, kRate, samples);
  return samples;
}

TEST(SynthesiserTest, TonesAndRestsFillExactlyTheirSamples) {
  // Units: tone 10, rest 13, tone 10, rest 7, tone 13: boundaries at 0, 824, 1895, 2719,
  // 3296 (40 units) and 4367 (53 units).
  const std::vector<Tone> queue = {{500, 10}, {0, 13}, {1000, 10}, {0, 7}, {523, 13}};
  const std::int64_t bounds[] = {0, 824, 1895, 2719, 3296, 4367};
  std::vector<float> samples = RenderAll(queue, 5000);
  for (std::size_t k = 0; k < queue.size(); ++k) {
    if (queue[k].frequency_hz == 0) {
      for (auto s = bounds[k]; s < bounds[k + 1]; ++s) ASSERT_EQ(samples[s], 0.0f) << s;
      // Reading the sample before the boundary is valid because the queue starts with a tone, so a
      // rest has k of at least 1.
      EXPECT_NE(samples[bounds[k] - 1], 0.0f) << "the tone before a rest lasts to its end";
      continue;
    }
    int quiet_run = 0;
    double energy = 0;
    for (auto s = bounds[k] + 1; s < bounds[k + 1]; ++s) {
      // A crossing of the wave may land on a sample and leave one value near zero. Two in a row
      // would be a gap, so the run of quiet samples may reach 1 but not 2.
      quiet_run = std::abs(samples[s]) < 1e-6f ? quiet_run + 1 : 0;
      ASSERT_LE(quiet_run, 1) << "silence inside tone " << k << " at " << s;
      energy += samples[s] * samples[s];
    }
    // A square wave's RMS equals its level, whatever its frequency, so one expected value serves
    // all three tones. The tenth of tolerance leaves room for band-limiting and unfinished
    // periods. The divisor is one less than the tone's length because the sum skips its first
    // sample.
    double rms = std::sqrt(energy / static_cast<double>(bounds[k + 1] - bounds[k] - 1));
    EXPECT_NEAR(rms, kSpeakerLevel, 0.1 * kSpeakerLevel) << "tone " << k;
  }
  for (std::size_t s = 4367; s < samples.size(); ++s) ASSERT_EQ(samples[s], 0.0f);
}

TEST(SynthesiserTest, ARunRenderedWholeIsExactlyAsLongAsTheRunAndEqualsItsStart) {
  const std::vector<Tone> click = {{500, 10}, {1000, 13}, {500, 10}};
  // This overload takes no buffer and sizes the result itself, from the run's end at 2718.8
  // rounded to 2719. An empty run therefore gives an empty vector.
  const std::vector<float> whole = RenderTones(click, kRate);
  EXPECT_EQ(whole.size(), 2719u);
  const std::vector<float> longer = RenderAll(click, 3000);
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), longer.begin()));
  EXPECT_TRUE(std::all_of(longer.begin() + 2719, longer.end(), [](float s) { return s == 0.0f; }));
  EXPECT_TRUE(RenderTones({}, kRate).empty());
}

TEST(SynthesiserTest, AnEmptyQueueRendersExactZeros) {
  std::vector<float> samples = RenderAll({}, 4096);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; }));
}

TEST(RotationTest, CosineAndSineOfEveryStepFromZeroToPi) {
  // Steps across the whole range, the quarter turns and their neighbours among them.
  std::vector<double> angles = {0, std::numbers::pi / 4, std::numbers::pi / 2,
                                3 * std::numbers::pi / 4, std::numbers::pi};
  for (int i = 1; i < 4096; ++i) angles.push_back(std::numbers::pi * i / 4096);
  for (const double q : {std::numbers::pi / 4, std::numbers::pi / 2, 3 * std::numbers::pi / 4}) {
    angles.push_back(std::nextafter(q, 0.0));
    angles.push_back(std::nextafter(q, 4.0));
  }
  for (const double angle : angles) {
    const Rotation rotation = RotationOf(angle);
    EXPECT_NEAR(rotation.cos, std::cos(angle), 4e-16) << angle;
    EXPECT_NEAR(rotation.sin, std::sin(angle), 4e-16) << angle;
  }
}

TEST(SynthesiserTest, ZeroCrossingsFollowTheFrequency) {
  for (int frequency_hz : {37, 440, 1000, 5000, 10000}) {
    // 700 units last about 57670 samples, longer than the 50000 rendered, so the tone is still
    // sounding throughout the counted second and at the one sample read beyond it.
    std::vector<float> samples =
        RenderAll({{static_cast<double>(frequency_hz), 700}}, kRate + 2000);
    // One second from sample 1000 on: two crossings per period, each half a period apart.
    int crossings = 0;
    // A negative value means no crossing has been seen yet, so the first one has no distance to
    // check.
    std::int64_t last = -1;
    const double half_period = kRate / (2.0 * frequency_hz);
    for (std::int64_t s = 1000; s < 1000 + kRate; ++s) {
      if ((samples[s] < 0) == (samples[s + 1] < 0)) continue;
      ++crossings;
      if (last >= 0) {
        // Crossings are seen only at whole samples, so gaps may be off by up to one. At 10000 Hz
        // half a period is 2.4 samples and the gaps come out as 2 or 3.
        ASSERT_NEAR(static_cast<double>(s - last), half_period, 1.0) << frequency_hz;
      }
      last = s;
    }
    // The window may cut off a crossing at either end, hence the tolerance of one. At 37 Hz about
    // 74 are expected.
    EXPECT_NEAR(crossings, 2 * frequency_hz, 1) << frequency_hz;
  }
}

// Transforms in place and without scaling, so a sine of amplitude A peaks at A * n / 2. The size
// must be a power of two, since both the index reversal and the doubling of block lengths depend
// on it.
void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Puts the elements in bit-reversed order, which the merging below needs. j is i with its bits
  // mirrored, counted up by carrying from the top bit downwards: for n = 8, i = 1, 2, 3 gives j =
  // 4, 2, 6.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swapping only when i is below j exchanges each pair once; without the test the second visit
    // would undo the first.
    if (i < j) std::swap(a[i], a[j]);
  }
  // Merges neighbouring transforms of half the length into one of full length, with w stepping
  // round the unit circle, until a single block spans the array.
  for (std::size_t length = 2; length <= n; length <<= 1) {
    std::complex<double> step =
        std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
    for (std::size_t i = 0; i < n; i += length) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
        std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
      }
    }
  }
}

// High tones alias badly when a square wave is simply sampled (20000 Hz folds its third
// harmonic to 12000 Hz); band-limited, nothing but the tone's own harmonics shows below 16 kHz.
TEST(SynthesiserTest, HighTonesLeaveNothingButTheirHarmonicsBelow16kHz) {
  constexpr std::size_t kSize = 16384;
  for (int frequency_hz : {1000, 10000, 15000, 20000}) {
    std::vector<float> samples = RenderAll({{static_cast<double>(frequency_hz), 600}}, 40000);
    std::vector<std::complex<double>> spectrum(kSize);
    for (std::size_t i = 0; i < kSize; ++i) {
      double t = 2 * std::numbers::pi * static_cast<double>(i) / (kSize - 1);
      double window = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) -
                      0.01168 * std::cos(3 * t);  // Blackman-Harris: side lobes below -92 dB
      // Starting at sample 10000 keeps the tone's onset out of the spectrum, and 600 units outlast
      // the 40000 samples rendered. The window fades both ends so that a tone between two bins
      // does not spread over the whole range.
      spectrum[i] = samples[10000 + i] * window;
    }
    Fft(spectrum);
    // Reference: a full-level sine's peak through the same window.
    const double reference = kSpeakerLevel * 0.35875 * kSize / 2;
    const double bin_hz = static_cast<double>(kRate) / kSize;
    for (std::size_t bin = 0; bin * bin_hz < 16000; ++bin) {
      double hz = static_cast<double>(bin) * bin_hz;
      // Picks the nearest odd multiple, as a square wave has only odd harmonics: a ratio of 2.9
      // gives round(0.95) * 2 + 1 = 3. At 0 Hz it gives -1, which the test for at least 1 turns
      // away, so the constant component is checked too.
      double nearest_harmonic = std::round((hz / frequency_hz - 1) / 2) * 2 + 1;
      // The window widens each harmonic to several bins. Six bins of 2.93 Hz, about 17.6 Hz on
      // either side, are left out.
      if (nearest_harmonic >= 1 && std::abs(hz - nearest_harmonic * frequency_hz) < 6 * bin_hz)
        continue;
      // The tiny addend keeps the logarithm finite for a bin that is exactly zero. The limit of
      // -60 dB is a thousandth of the reference amplitude.
      double level_db = 20 * std::log10(std::abs(spectrum[bin]) / reference + 1e-30);
      ASSERT_LT(level_db, -60) << frequency_hz << " Hz tone, " << hz << " Hz";
    }
  }
}

TEST(TuneTest, TheGoAgainTuneIsSevenStaccatoNotesRisingByFifths) {
  // Each note of 14 units is split in halves, 7 sounding and 7 silent. The dotted last note has
  // 21, of which the rest takes 21 / 2 = 10 and the tone the remaining 11, so the total is 6 * 14
  // + 21 = 105.
  std::vector<Tone> tones = ParseTune("T150L64MSO0F>CG>DA>EB.");
  const std::vector<Tone> expected = {{88, 7},  {0, 7},   {132, 7},  {0, 7},   {198, 7},
                                      {0, 7},   {297, 7}, {0, 7},    {440, 7}, {0, 7},
                                      {660, 7}, {0, 7},   {990, 11}, {0, 10}};
  EXPECT_EQ(tones, expected);
  int total = 0;
  for (const Tone& tone : tones) total += tone.duration_units;
  EXPECT_EQ(total, 105);
}

TEST(TuneTest, NotationElementsSetTempoLengthArticulationAndOctave) {
  // Tempo 120: a whole note is 1165 units, a quarter 291; normal articulation rests 291 / 8.
  EXPECT_EQ(ParseTune("T120L4MNO2A"), (std::vector<Tone>{{440, 255}, {0, 36}}));
  EXPECT_EQ(ParseTune("T120L4MLO2A"), (std::vector<Tone>{{440, 291}}));
  // The dot adds half: 291 * 1.5 = 436.5, cut to 436.
  EXPECT_EQ(ParseTune("T120L4MLO2A."), (std::vector<Tone>{{440, 436}}));
  EXPECT_EQ(ParseTune("T120L4MLO0C D E G B"),
            (std::vector<Tone>{{66, 291}, {74.25, 291}, {82.5, 291}, {99, 291}, {123.75, 291}}));
  EXPECT_EQ(ParseTune("T120L1MLO6>C"), (std::vector<Tone>{{66 * 64, 1165}})) << "6 is the top";
  // The 8 on the note overrides L64 for that note, giving 1165 / 8 = 145 units, and < lowers
  // octave 1 to 0, where C is 66 Hz.
  EXPECT_EQ(ParseTune("T120L64MLO1<C8"), (std::vector<Tone>{{66, 145}}));
}

// Renders in blocks as a device would, the tones arriving at the given blocks.
std::vector<float> RenderWithLead(int lead_samples,
                                  const std::vector<std::pair<int, Tone>>& arrivals,
                                  int block_count) {
  constexpr int kBlock = 480;
  SpeakerQueue queue(kRate, lead_samples);
  std::vector<float> samples(static_cast<std::size_t>(kBlock * block_count));
  for (int block = 0; block < block_count; ++block) {
    // Tones are pushed before their block is rendered, so one arriving at block b is in the queue
    // by sample 480 * b.
    for (const auto& [at, tone] : arrivals) {
      if (at == block) {
        EXPECT_TRUE(queue.TryPush(tone));
      }
    }
    queue.Render(std::span(samples).subspan(static_cast<std::size_t>(kBlock * block), kBlock));
  }
  return samples;
}

TEST(SynthesiserTest, ARunStartsAfterItsLeadAndATonePushedInTimeJoinsItWithoutAGap) {
  // The second click arrives after the first has been taken but before it has sounded out.
  const Tone click{1000, 13};  // 1071 samples
  const std::vector<float> led = RenderWithLead(960, {{0, click}, {2, click}}, 8);
  const std::vector<float> plain = RenderAll({click, click}, led.size());
  for (std::size_t i = 0; i < 960; ++i) ASSERT_EQ(led[i], 0.0f) << i;
  for (std::size_t i = 960; i < led.size(); ++i) ASSERT_EQ(led[i], plain[i - 960]) << i;
  // Without the lead the device has passed the end of the first click before the second came.
  const std::vector<float> unled = RenderWithLead(0, {{0, click}, {3, click}}, 8);
  EXPECT_NE(unled, RenderAll({click, click}, unled.size()));
}

TEST(SynthesiserTest, EveryRunAfterASilenceHasItsLead) {
  const Tone tone{500, 10};  // 824 samples
  // The runs sound from 480 and from 2400 + 480 = 2880. Exact equality with the same reference
  // means that the second starts afresh, with nothing carried over from the first.
  const std::vector<float> samples = RenderWithLead(480, {{0, tone}, {5, tone}}, 10);
  const std::vector<float> one = RenderAll({tone}, 824);
  for (std::size_t i = 0; i < 824; ++i) {
    ASSERT_EQ(samples[480 + i], one[i]) << i;
    ASSERT_EQ(samples[5 * 480 + 480 + i], one[i]) << i;
  }
  for (std::size_t i = 480 + 824; i < 5 * 480 + 480; ++i) ASSERT_EQ(samples[i], 0.0f) << i;
}

TEST(SpeakerQueueTest, ThirtyTwoUnfinishedTonesFillItUntilOneHasPlayed) {
  SpeakerQueue queue(kRate);
  for (int i = 0; i < kMaxQueuedTones; ++i) ASSERT_TRUE(queue.TryPush({440, 10})) << i;
  EXPECT_FALSE(queue.TryPush({440, 10}));
  std::vector<float> out(823);  // the first tone ends at sample 824
  // The playing tone still counts against the limit: after 823 of its 824 samples the queue is
  // full, and one more sample frees a place.
  queue.Render(out);
  EXPECT_EQ(queue.Unfinished(), 32);
  EXPECT_FALSE(queue.TryPush({440, 10}));
  queue.Render(std::span(out).first(1));
  EXPECT_EQ(queue.Unfinished(), 31);
  EXPECT_TRUE(queue.TryPush({440, 10}));
  EXPECT_FALSE(queue.TryPush({440, 10}));
  // Thirty-three tones of ten units were accepted altogether. Skipping their whole length, with
  // one already played, passes the end of the last.
  queue.Skip(SamplePosition(33 * 10, kRate));  // no device: drains on the clock alone
  EXPECT_EQ(queue.Unfinished(), 0);
  // Running dry during a skip does not count as idle; the render of an already empty queue does.
  EXPECT_EQ(queue.idle_renders(), 0);
  queue.Render(out);
  EXPECT_EQ(queue.idle_renders(), 1);
}

}  // namespace
}  // namespace tumbrix::platform
