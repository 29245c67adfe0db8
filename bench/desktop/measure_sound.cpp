/*
 * Captures the sound of a real deal through SDL's disk driver and checks the recorded samples.
 * Each run starts the game with a fresh capture file, chooses the larger deal, presses New, waits
 * for the sound to end and hands the samples to the check. The results of the runs are then merged
 * into one row showing the worst of each figure.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "parts.h"
#include "sound_check.h"

namespace tumbrix::bench {

void MeasureSound(Bench& bench) {
  Display11& x = bench.x;
  std::vector<SoundCheck> sounds;
  // At most three runs, even when more are asked for.
  for (int run = 0; run < std::min(bench.runs, 3); ++run) {
    const std::filesystem::path capture = bench.paths.folder / "sound.raw";
    // An earlier run's recording must not be read as this one's.
    std::filesystem::remove(capture);
    StartUp start = Start(x, bench.paths, {bench.paths.game},
                          {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture.string()}},
                          bench.picture);
    std::optional<XWindow> window = x.Find("Tumbrix");
    // A run without a window adds no result, so the run count in the row leaves it out.
    if (!window) {
      Stop(start.pid);
      continue;
    }
    x.Use(*window);
    x.Focus(*window);
    x.MovePointer(308, 456);
    Sleep(0.2);
    x.Click(1);  // 6 stones a pit: its clicks open the sound device
    // Lets the clicks of the choice end and the device close before the deal starts.
    Sleep(kAudioCloseWaitSeconds);
    x.MovePointer(100, 350);  // the New button
    Sleep(0.1);
    x.Click(1);
    // One tick for each of the 72 stones, half a second to spare, then the time the device takes
    // to close, so that the recording is complete when it is read.
    Sleep(72 * kTickSeconds + 0.5 + kAudioCloseWaitSeconds);
    sounds.push_back(CheckDealSound(ReadSamples(capture), 72));
    Stop(start.pid);
  }

  // One row for all the runs: the least captured, the most that differ, every gap.
  std::size_t fewest_samples = SIZE_MAX, expected_samples = 0, most_differing = 0;
  long gaps = 0;
  int worst_edge = 0, captured = 0;
  for (const SoundCheck& sound : sounds) {
    captured += sound.captured;
    fewest_samples = std::min(fewest_samples, sound.deal_samples);
    expected_samples = std::max(expected_samples, sound.expected_samples);
    most_differing = std::max(most_differing, sound.differing_samples);
    gaps += sound.gaps;
    worst_edge = std::max(worst_edge, sound.worst_tone_edge_samples);
  }
  // With no results at all the sums are zero too, so emptiness is tested separately. The sample
  // count and the tone edges are shown but do not decide the verdict.
  const bool met = captured == static_cast<int>(sounds.size()) && !sounds.empty() &&
                   most_differing == 0 && gaps == 0;
  bench.table.push_back(
      {"sound: deal of 72 at real speed, disk driver, " + std::to_string(sounds.size()) + " runs",
       sounds.empty()
           ? std::string("nothing captured")
           : std::to_string(captured) + " captured, fewest " + std::to_string(fewest_samples) +
                 "/" + std::to_string(expected_samples) + " samples, most differing " +
                 std::to_string(most_differing) + ", gaps " + std::to_string(gaps) +
                 ", tone edges off by <= " + std::to_string(worst_edge) + " samples",
       "own synthesiser", "0 differ, 0 gaps", met ? "met" : "missed"});
}

}  // namespace tumbrix::bench
