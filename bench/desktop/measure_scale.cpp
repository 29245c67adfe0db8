/*
 * Repeats the pace and deal measurements on larger displays, each on an X server started for it.
 * The table of scales picks what is measured at each size. The server's name goes into the
 * environment of the programs, while a second connection to it sends the input and reads the
 * window. A size whose server did not start gets a row of its own and the next one is tried.
 */
#include <cmath>

#include "parts.h"
#include "platform/screen.h"

namespace tumbrix::bench {

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;

// One display size, as a multiple of the game's screen, and what to measure there: {3, true, true}
// asks for both pace and CPU at three times the size.
struct Scale {
  int factor;
  bool pace;  // the deal's pace here
  bool cpu;   // the game's CPU while dealing here
};

// Scale 1 is the main display's; the others get X servers of their own, just large enough.
constexpr Scale kLargerScales[] = {{2, false, true}, {3, true, true}, {12, true, false}};

std::string ScreenSize(int factor) {
  return std::to_string(kScreenWidth * factor) + " x " + std::to_string(kScreenHeight * factor);
}

}  // namespace

void MeasureLargerScales(Bench& bench) {
  for (const Scale& scale : kLargerScales) {
    std::fprintf(stderr, "scale %d...\n", scale.factor);
    // Lives for one pass of the loop. The connection opened further down is declared later and so
    // is closed before the server goes.
    VirtualDisplay display(kScreenWidth * scale.factor, kScreenHeight * scale.factor);
    const std::string where =
        ", scale " + std::to_string(scale.factor) + " (" + ScreenSize(scale.factor) + " display)";
    if (display.name().empty()) {
      bench.table.push_back({"scale " + std::to_string(scale.factor), "no X server of that size",
                             "", "", "not measured"});
      continue;
    }
    if (scale.pace) {
      AddPaceRow(bench.table, "pace: deal of 36, sound off, wall / 36 ticks" + where,
                 RunPace(bench.paths, bench.runs, {{"DISPLAY", display.name()}}), "deal_silent",
                 "1.00 +- 0.03", true);
    }
    if (!scale.cpu) continue;
    Display11 larger(display.name().c_str());
    Environment environment = QuietSound();
    // Without this the game would open on the main display, where this connection does not look.
    environment.push_back({"DISPLAY", display.name()});
    std::vector<double> scaled_deal_cpu;
    for (int run = 0; run < bench.runs; ++run) {
      StartUp start = Start(larger, bench.paths, {bench.paths.game}, environment, bench.picture);
      std::optional<XWindow> window = larger.Find("Tumbrix");
      if (window && !std::isnan(start.seconds)) {
        larger.Use(*window);
        larger.MovePointer(490, 350);
        larger.Focus(*window);
        Sleep(0.3);
        // A deal that was not seen adds no share, yet the row counts all runs as tried, so 3 seen
        // in 5 runs shows as "3/5".
        if (const auto share = DealCpuShare(larger, start.pid, bench.picture))
          scaled_deal_cpu.push_back(*share);
      }
      // Reached whether or not the window appeared, so no game is left running into the next pass.
      Stop(start.pid);
    }
    bench.table.push_back({"CPU while dealing 36 stones (first 2 s, sound on)" + where,
                           DealCpuFigure(scaled_deal_cpu, bench.runs), "", "stated", "stated"});
  }
}

}  // namespace tumbrix::bench
