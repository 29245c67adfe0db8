#include "move_times.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "chooser_process.h"
#include "samples.h"

namespace judge {
namespace {

std::string Milliseconds(double seconds) { return Format("%.1f ms", seconds * 1000); }

struct TimeFigures {
  double median = 0;
  double worst = 0;
  int count = 0;
};

TimeFigures FiguresOf(std::vector<double> times) {
  TimeFigures figures;
  if (times.empty()) return figures;
  std::sort(times.begin(), times.end());
  figures.median = times[times.size() / 2];
  figures.worst = times.back();
  figures.count = static_cast<int>(times.size());
  return figures;
}

void AddTimeRow(std::vector<Row>& rows, const std::string& what, const TimeFigures& figures) {
  rows.push_back(
      {what,
       Format("median %s, worst %s (%d positions)", Milliseconds(figures.median).c_str(),
              Milliseconds(figures.worst).c_str(), figures.count),
       "worst <= 1 s",
       figures.worst <= 1.0 ? "met" : Format("missed by %.0f ms", (figures.worst - 1) * 1000)});
}

// The browser engine's build, under its runner: the positions as a file on its input; it writes
// one line "time MS" for each answer and "memory BYTES" at the end on standard error.
bool TimeInBrowserEngine(const Options& options, const std::string& level,
                         const std::string& positions_file, std::vector<double>& times,
                         long& memory_bytes) {
  const std::string log = options.cache_folder + "/wasm-" + level + ".log";
  const std::string command = options.wasm_runner + " " + level + " < " + positions_file + " > " +
                              options.cache_folder + "/wasm-" + level + ".out 2> " + log;
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(log);
  std::string word;
  while (in >> word) {
    if (word == "time") {
      double ms;
      in >> ms;
      times.push_back(ms / 1000);
    } else if (word == "memory") {
      in >> memory_bytes;
    }
  }
  return !times.empty();
}

}  // namespace

void TimeMoves(const Options& options, const std::vector<std::string>& levels,
               std::vector<Row>& rows) {
  const std::vector<Position> positions = TimingPositions(options.timing_games);
  const std::string positions_file = options.cache_folder + "/timing-positions.txt";
  {
    std::ofstream out(positions_file);
    for (const Position& position : positions) out << FormatLine(position) << "\n";
  }
  std::map<std::string, long> peak_kb;
  std::map<std::string, long> wasm_bytes;
  for (const auto& level : levels) {
    // Alone on the machine's share: one level, one position at a time, nothing else of ours.
    ChooserProcess chooser(CommandOf(options, level, 1));
    std::vector<double> times;
    for (const Position& position : positions) {
      chooser.Choose(position);
      times.push_back(chooser.last_seconds());
    }
    peak_kb[level] = chooser.PeakResidentKb();
    AddTimeRow(rows, level + ": time a move in the first 12 plies, native", FiguresOf(times));
    std::fprintf(stderr, "timed %s natively\n", level.c_str());
  }
  if (!options.wasm_runner.empty()) {
    for (const auto& level : levels) {
      if (level == "greedy") continue;
      std::vector<double> times;
      long bytes = -1;
      if (TimeInBrowserEngine(options, level, positions_file, times, bytes)) {
        AddTimeRow(
            rows,
            level + ": time a move in the first 12 plies, browser engine (V8: wasm under node)",
            FiguresOf(times));
        wasm_bytes[level] = bytes;
      } else {
        rows.push_back({level + ": time a move, browser engine", "the build did not run",
                        "worst <= 1 s", "not measured"});
      }
      std::fprintf(stderr, "timed %s in the browser engine\n", level.c_str());
    }
  }
  const long classic_kb = peak_kb.contains("classic") ? peak_kb["classic"] : 0;
  for (const auto& level : levels) {
    if (level == "greedy") continue;
    std::string figure = Format("peak RSS %.1f MB", peak_kb[level] / 1024.0);
    if (level != "classic" && classic_kb > 0) {
      figure += Format(", %+.1f MB over classic", (peak_kb[level] - classic_kb) / 1024.0);
    }
    if (wasm_bytes.contains(level) && wasm_bytes[level] > 0) {
      figure += Format("; wasm memory %.1f MB", wasm_bytes[level] / 1048576.0);
      if (level != "classic" && wasm_bytes.contains("classic")) {
        figure += Format(" (%+.1f MB over classic)",
                         (wasm_bytes[level] - wasm_bytes["classic"]) / 1048576.0);
      }
    }
    rows.push_back({level + ": memory the level adds (choose command, after the timed moves)",
                    figure, "stated", "stated"});
  }
}

}  // namespace judge
