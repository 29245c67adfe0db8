// Start-up by MapNotify: the game, xmancala, the least an Xlib program does, and an Xlib program
// that maps its window before it loads SDL2, taking turns; then where an SDL2 program's
// start-up goes, step by step.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "map_watch.h"
#include "parts.h"

namespace tumbrix::bench {

namespace {

namespace fs = std::filesystem;

struct MapFigures {
  std::vector<double> seconds, cpu_seconds;
  void Add(const MapTime& time) {
    seconds.push_back(time.seconds);
    cpu_seconds.push_back(time.cpu_seconds);
  }
  std::string Figure() const {
    return Format("%.1f ms", 1000 * Median(seconds)) +
           Format(" (CPU %.1f ms)", 1000 * Median(cpu_seconds));
  }
};

// A program built beside the minimal one.
std::string Sibling(const Paths& paths, const char* name) {
  return (fs::path(paths.minimal).parent_path() / name).string();
}

// The timeline program's lines: a step's median share in milliseconds, a tab, the step.
void AddTimelineRows(Bench& bench) {
  const std::string command =
      Sibling(bench.paths, "tumbrix_start_timeline") + " " + std::to_string(bench.runs);
  std::FILE* output = ::popen(command.c_str(), "r");
  if (!output) return;
  std::string text;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
    text.append(buffer, got);
  if (::pclose(output) != 0) {
    std::fprintf(stderr, "the start-up timeline did not run\n");
    return;
  }
  std::istringstream lines(text);
  double done = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const double share = std::stod(line.substr(0, tab));
    done += share;
    bench.table.push_back({"start-up timeline, SDL2 on X11: " + line.substr(tab + 1),
                           Format("%.2f ms", share) + Format(" (by %.1f ms)", done), "", "stated",
                           "stated"});
  }
}

}  // namespace

void MeasureStartToMappedWindow(Bench& bench) {
  const Paths& paths = bench.paths;
  const Environment quiet = QuietSound();
  const std::string raw_picture = (paths.folder / "picture.argb").string();
  const std::vector<std::string> bare = {Sibling(paths, "tumbrix_bare_xlib_window"), raw_picture};
  const std::vector<std::string> xlib_first = {Sibling(paths, "tumbrix_xlib_first_window"),
                                               raw_picture};
  MapWatch watch;
  MapFigures game, other_game, bare_floor, mapped_first;
  // The programs take turns, so that all see the same machine.
  for (int run = 0; run < bench.runs; ++run) {
    game.Add(watch.Time(paths, {paths.game}, quiet));
    if (!paths.other_game.empty()) other_game.Add(watch.Time(paths, {paths.other_game}, quiet));
    bare_floor.Add(watch.Time(paths, bare, quiet));
    mapped_first.Add(watch.Time(paths, xlib_first, quiet));
  }
  std::fprintf(stderr, "  by MapNotify: game %s, bare Xlib %s, Xlib first %s\n",
               game.Figure().c_str(), bare_floor.Figure().c_str(), mapped_first.Figure().c_str());
  if (!paths.other_game.empty()) {
    const auto row = [&](const char* what, const MapFigures& mine, const char* goal, bool judged) {
      const double ratio = Median(mine.seconds) / Median(other_game.seconds);
      bench.table.push_back({what, mine.Figure() + " = " + Format("%.2fx", ratio),
                             other_game.Figure(), goal,
                             judged ? AtMost(ratio, 1.1, "%.2fx") : "stated"});
    };
    row("start-up by MapNotify: game to its mapped window; floor: xmancala, same run", game,
        "<= 1.1x", true);
    row("start-up by MapNotify: bare Xlib, one image; floor: xmancala", bare_floor, "stated",
        false);
    row("start-up by MapNotify: Xlib maps first, SDL2 loaded after; floor: xmancala", mapped_first,
        "stated", false);
  }
  AddTimelineRows(bench);
}

}  // namespace tumbrix::bench
