/*
 * Drives the running game with pointer and keys to measure its answer to clicks, its CPU share
 * while dealing and at rest, and its peak memory. Each run starts a fresh game, clicks a switch on
 * and off, deals, waits for quiet, samples and stops it; the other game, if given, is then sampled
 * at rest. The lists gathered over the runs become table rows at the end. The deal measurement and
 * its wording also serve the larger scales.
 */
#include <cmath>

#include "parts.h"
#include "platform/screen.h"
#include "proc_figures.h"

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/keysym.h>

namespace tumbrix::bench {

// Presses space and measures the two seconds that follow. A deal counts as seen only if more
// pixels differ from the bare picture afterwards than before; otherwise the result is empty, so
// that an idle game does not pass for a cheap deal.
std::optional<double> DealCpuShare(Display11& x, pid_t pid,
                                   const std::vector<std::uint32_t>& picture) {
  const int differing_before = x.Differing(picture, 7);
  const double share = CpuShareWhile(pid, [&] {
    x.Key(XK_space);
    Sleep(2.0);
  });
  if (x.Differing(picture, 7) <= differing_before) return std::nullopt;
  return share;
}

std::string DealCpuFigure(const std::vector<double>& shares, int tried) {
  return Format("%.1f %% of a core", 100 * Median(shares)) + " (" + std::to_string(shares.size()) +
         "/" + std::to_string(tried) + " deals seen)";
}

void MeasureLiveGame(Bench& bench, const std::optional<StartFigures>& framebuffer_floor) {
  const Paths& paths = bench.paths;
  Display11& x = bench.x;
  const Environment quiet = QuietSound();
  std::vector<double> answers, deal_cpu, idle_cpu, other_idle_cpu, game_megabytes;
  int deals_tried = 0;
  for (int run = 0; run < bench.runs; ++run) {
    StartUp start = Start(x, paths, {paths.game}, quiet, bench.picture);
    std::optional<XWindow> window = x.Find("Tumbrix");
    // A run without a window or a start time adds to no list and not to the deals tried, but its
    // process still has to be stopped.
    if (!window || std::isnan(start.seconds)) {
      Stop(start.pid);
      continue;
    }
    x.Use(*window);
    x.MovePointer(490, 350);
    x.Focus(*window);
    Sleep(0.3);
    const std::uint32_t frame = platform::kPalette[5];
    // The wait grows by 3.7 ms a click, from 150 ms at the first to 183.3 ms at the tenth.
    for (int click = 0; click < 10; ++click) {
      // Clicks fall at every phase of the display refresh.
      Sleep(0.15 + 0.0037 * click);
      const double pressed = Now();
      x.Click(3);
      // One pixel taking the frame colour marks the answer. After 2 s without it the series ends
      // and no time is recorded for that click.
      if (!WaitUntil([&] { return x.Pixel(469, 29) == frame; }, 2)) break;
      answers.push_back(Now() - pressed);
      Sleep(0.15);
      x.Click(3);  // and off again
      // The pixel must lose the frame colour before the next click, or that click would seem
      // answered at once.
      WaitUntil([&] { return x.Pixel(469, 29) != frame; }, 2);
    }
    Sleep(0.3);
    ++deals_tried;
    if (const auto share = DealCpuShare(x, start.pid, bench.picture)) deal_cpu.push_back(*share);
    // At rest with a dealt board, once the sound device has closed.
    Sleep(kAudioCloseWaitSeconds);
    idle_cpu.push_back(CpuShareWhile(start.pid, [] { Sleep(10); }));
    // Read after the deal, so the peak includes it, and before Stop, while the process exists.
    game_megabytes.push_back(PeakResidentMegabytes(start.pid));
    Stop(start.pid);
    // The other game at rest, as a yardstick.
    if (paths.other_game.empty()) continue;
    // There is no known picture to compare this program with, so only its window is waited for.
    StartUp other = StartToWindow(x, paths, {paths.other_game}, quiet);
    if (!std::isnan(other.seconds)) {
      Sleep(2);
      other_idle_cpu.push_back(CpuShareWhile(other.pid, [] { Sleep(5); }));
    }
    Stop(other.pid);
  }

  Table& table = bench.table;
  table.push_back({"answer: right-click on the switch to the count field shown, median",
                   Format("%.1f ms", 1000 * Median(answers)), "", "<= 17 ms",
                   AtMost(1000 * Median(answers), 17, "%.1f ms")});
  table.push_back({"answer: the same, worst of " + std::to_string(answers.size()),
                   Format("%.1f ms", 1000 * Max(answers)), "", "< 25 ms",
                   AtMost(1000 * Max(answers), 25, "%.1f ms")});
  table.push_back(
      {"CPU at rest, dealt board, 10 s (4 s after the deal); floor: xmancala at rest, 5 s",
       Format("%.3f %% of a core", 100 * Median(idle_cpu)),
       paths.other_game.empty() ? "" : Format("%.3f %%", 100 * Median(other_idle_cpu)), "<= 0.1 %",
       AtMost(100 * Median(idle_cpu), 0.1, "%.3f %%")});
  table.push_back({"CPU while dealing 36 stones (first 2 s, sound on), scale 1",
                   DealCpuFigure(deal_cpu, deals_tried), "", "stated", "stated"});
  // The floor exists only when the start-up part ran too; without it the memory row is left out.
  if (framebuffer_floor)
    AddMemoryRow(table,
                 "peak memory (VmHWM) after a deal, as started by default; floor: minimal, "
                 "framebuffer",
                 game_megabytes, *framebuffer_floor, 1.1);
}

}  // namespace tumbrix::bench
