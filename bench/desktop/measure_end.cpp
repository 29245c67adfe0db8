// The end on request while the computer thinks: the game started with a level, the computer
// opponent and its first move ticked, a deal, and once "Thinking...." shows, at a moment that
// moves through the think from run to run, SIGTERM or the close box. The figure is the time from
// the request to the process's end, as its parent sees it.
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <string>
#include <vector>

#include "parts.h"
#include "platform/screen.h"

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/keysym.h>

namespace tumbrix::bench {
namespace {

using platform::kPalette;

constexpr int kPanelColumn = 55;  // text cells, counted from 1
constexpr int kThinkingRow = 27;
constexpr char kThinking[] = "Thinking....";
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// The think lasts a second: the requests fall between these moments of it.
constexpr double kFirstMomentSeconds = 0.05;
constexpr double kLastMomentSeconds = 0.85;
constexpr double kGoalSeconds = 0.1;

// "Thinking...." as the panel shows it, 0xRRGGBB, row by row.
std::vector<std::uint32_t> ThinkingAsShown() {
  platform::Screen text;
  text.OpenGraphicsScreen();
  text.SetTextPosition(kThinkingRow, kPanelColumn);
  text.PrintText(kThinking);
  std::vector<std::uint32_t> shown;
  const int left = (kPanelColumn - 1) * kCellWidth;
  const int top = (kThinkingRow - 1) * kCellHeight;
  for (int y = top; y < top + kCellHeight; ++y)
    for (int x = left; x < left + (static_cast<int>(sizeof kThinking) - 1) * kCellWidth; ++x)
      shown.push_back(kPalette[static_cast<std::size_t>(text.Pixel(x, y))]);
  return shown;
}

bool Ticked(Display11& x, int box_x, int box_y) { return x.Pixel(box_x, box_y) == kPalette[13]; }

// One game asked to end during its computer's think: seconds from the request to the end, or
// NaN where the game never thought or never ended.
double EndDuringThink(Bench& bench, const std::string& level, bool close_box, double moment) {
  Display11& x = bench.x;
  const std::vector<std::uint32_t> thinking = ThinkingAsShown();
  StartUp start =
      Start(x, bench.paths, {bench.paths.game, "--computer=" + level}, QuietSound(), bench.picture);
  const std::optional<XWindow> window = x.Find("Tumbrix");
  if (!window || std::isnan(start.seconds)) {
    Stop(start.pid);
    return NAN;
  }
  x.Use(*window);
  x.Focus(*window);
  // The computer opponent (a named level may have ticked it), moving first.
  for (const int box_y : {387, 407}) {
    x.MovePointer(187, box_y);
    Sleep(0.05);
    if (!Ticked(x, 187, box_y)) x.Click(1);
    if (!WaitUntil([&] { return Ticked(x, 187, box_y); }, 2)) {
      Stop(start.pid);
      return NAN;
    }
  }
  x.Key(XK_space);
  const int left = (kPanelColumn - 1) * kCellWidth;
  const int top = (kThinkingRow - 1) * kCellHeight;
  const int width = (static_cast<int>(sizeof kThinking) - 1) * kCellWidth;
  if (!WaitUntil([&] { return x.Area(left, top, width, kCellHeight) == thinking; }, 10)) {
    Stop(start.pid);
    return NAN;
  }
  Sleep(moment);
  const double asked = Now();
  if (close_box) {
    x.RequestClose(*window);
  } else {
    ::kill(start.pid, SIGTERM);
  }
  double ended = NAN;
  WaitUntil([&] {
    if (::waitpid(start.pid, nullptr, WNOHANG) != start.pid) return false;
    ended = Now();
    return true;
  });
  if (std::isnan(ended)) {
    Stop(start.pid);
    return NAN;
  }
  return ended - asked;
}

}  // namespace

void MeasureEndRequests(Bench& bench) {
  struct Request {
    const char* level;
    bool close_box;
    const char* what;
  };
  for (const Request& request :
       {Request{"strong", false, "SIGTERM while strong thinks (a search in slices)"},
        Request{"strong", true, "the close box while strong thinks"},
        Request{"classic", false, "SIGTERM while classic thinks (a pause)"}}) {
    std::vector<double> seconds;
    for (int run = 0; run < bench.runs; ++run) {
      const double moment = kFirstMomentSeconds + (kLastMomentSeconds - kFirstMomentSeconds) * run /
                                                      std::max(1, bench.runs - 1);
      const double taken = EndDuringThink(bench, request.level, request.close_box, moment);
      if (!std::isnan(taken)) seconds.push_back(taken);
    }
    const std::string count =
        std::to_string(seconds.size()) + "/" + std::to_string(bench.runs) + " ended";
    bench.table.push_back(
        {std::string("end on request: ") + request.what + ", to the process's end, worst",
         seconds.empty() ? std::string("not measured")
                         : Format("%.1f ms", 1000 * Max(seconds)) + " (median " +
                               Format("%.1f ms", 1000 * Median(seconds)) + ", " + count + ")",
         "", "<= 100 ms",
         seconds.size() == static_cast<std::size_t>(bench.runs)
             ? AtMost(1000 * Max(seconds), 1000 * kGoalSeconds, "%.1f ms")
             : "missed: " + count});
  }
}

}  // namespace tumbrix::bench
