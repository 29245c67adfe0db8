// A capture of the game's sound held against what our own synthesiser makes of the same tones.
#pragma once

#include <cstddef>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/speaker.h"

namespace tumbrix::bench {

using platform::kSampleRateHz;

// Tone runs in a capture: [first sample, end) of each stretch between silences of at least
// `silence_samples` zeros.
std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::vector<float>& samples,
                                                      std::size_t silence_samples);

std::vector<float> Synthesise(const std::vector<platform::Tone>& tones);

struct SoundCheck {
  bool captured = false;
  int runs = 0;
  std::size_t deal_samples = 0;
  std::size_t expected_samples = 0;
  std::size_t differing_samples = 0;
  long gaps = 0;  // silences of a millisecond or more inside the deal's run
  int worst_tone_edge_samples = 0;
};

// A capture of the button's click followed by a deal of `stones` stones.
SoundCheck CheckDealSound(const std::vector<float>& samples, int stones);

// The disk audio driver's capture: 32-bit floats, one channel.
std::vector<float> ReadSamples(const std::filesystem::path& path);

}  // namespace tumbrix::bench
