#include "sound_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace tumbrix::bench {

std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::vector<float>& samples,
                                                      std::size_t silence_samples) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0.0f) ++i;
    if (i == samples.size()) break;
    // A tone starts at phase 0: its first sample is an exact zero.
    const std::size_t start = i > 0 ? i - 1 : 0;
    std::size_t zeros = 0, end = i;
    for (; i < samples.size() && zeros < silence_samples; ++i) {
      if (samples[i] == 0.0f) {
        ++zeros;
      } else {
        zeros = 0;
        end = i + 1;
      }
    }
    runs.emplace_back(start, end);
  }
  return runs;
}

std::vector<float> Synthesise(const std::vector<platform::Tone>& tones) {
  return platform::RenderTones(tones, kSampleRateHz);
}

SoundCheck CheckDealSound(const std::vector<float>& samples, int stones) {
  SoundCheck check;
  check.captured = !samples.empty();
  // The button click, then (after the button's pause) one run of stone clicks.
  const auto runs = Runs(samples, kSampleRateHz / 50);
  check.runs = static_cast<int>(runs.size());
  if (runs.size() < 2) return check;
  std::vector<platform::Tone> clicks;
  for (int stone = 0; stone < stones; ++stone) {
    clicks.push_back({500, platform::ToneUnits(0.3)});
    clicks.push_back({1000, platform::ToneUnits(0.4)});
    clicks.push_back({500, platform::ToneUnits(0.3)});
  }
  const std::vector<float> expected = Synthesise(clicks);
  check.expected_samples = expected.size();
  // The deal's run is the last one; any silence inside it would have split it.
  const auto [start, end] = runs.back();
  check.deal_samples = end - start;
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    if (runs[i].first - runs[i - 1].second < static_cast<std::size_t>(kSampleRateHz) / 10)
      ++check.gaps;
  }
  std::size_t zeros = 0;
  for (std::size_t i = start; i < end; ++i) {
    zeros = samples[i] == 0.0f ? zeros + 1 : 0;
    if (zeros == kSampleRateHz / 1000) ++check.gaps;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const float shown = start + i < samples.size() ? samples[start + i] : 0.0f;
    check.differing_samples += std::fabs(shown - expected[i]) > 1e-6f;
  }
  // Each tone's end, found where the capture stops following a wave of the tone's frequency:
  // compared with where its units put it.
  std::int64_t units = 0;
  for (const platform::Tone& tone : clicks) {
    units += tone.duration_units;
    const auto edge =
        static_cast<std::size_t>(platform::SamplePosition(units, kSampleRateHz)) + start;
    // The first sample (near the edge) from which the capture differs from a tone that went on.
    int worst = 0;
    for (int shift = -3; shift <= 3; ++shift) {
      const auto at = static_cast<std::size_t>(static_cast<long>(edge) + shift);
      if (at >= samples.size() || at < start) continue;
      const float want = at - start < expected.size() ? expected[at - start] : 0.0f;
      if (std::fabs(samples[at] - want) > 1e-6f) worst = std::max(worst, std::abs(shift) + 1);
    }
    check.worst_tone_edge_samples = std::max(check.worst_tone_edge_samples, worst);
  }
  return check;
}

std::vector<float> ReadSamples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> samples;
  for (float sample = 0; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
    samples.push_back(sample);
  return samples;
}

}  // namespace tumbrix::bench
