/*
 * Runs the separate pace program, reads its timings back from a text file and turns them into rows
 * that compare real time with the time the ticks should take. One launch covers all the cases,
 * each kept under its name, so several rows can draw on the same result. The larger scales use the
 * same two functions with another display in the environment.
 */
#include <filesystem>
#include <fstream>

#include "parts.h"

namespace tumbrix::bench {

PaceFigures RunPace(const Paths& paths, int runs, Environment environment) {
  // The disk driver writes the sound to /dev/null, so no sound hardware is needed.
  environment.push_back({"SDL_AUDIODRIVER", "disk"});
  environment.push_back({"SDL_DISKAUDIOFILE", "/dev/null"});
  const std::filesystem::path output = paths.folder / "pace.txt";
  // The file name is the same for each call, so an old file could pass for the result of a launch
  // that failed.
  std::filesystem::remove(output);
  PaceFigures figures;
  const pid_t pid = Launch(paths, {paths.pace, std::to_string(runs)}, environment, "pace.txt");
  // A run of the three cases takes about 8 s at the right pace.
  figures.finished = WaitForExit(pid, 30 + 30.0 * runs);
  std::ifstream in(output);
  std::string name;
  double wall = 0;
  long ticks = 0;
  // Each record is a name, wall seconds and ticks. Reading stops at the first that does not parse,
  // and what a stopped program wrote until then still counts.
  while (in >> name >> wall >> ticks) {
    // 1 is the exact pace, and 1.03 means 3 % too slow.
    figures.ratio[name].push_back(wall / (static_cast<double>(ticks) * kTickSeconds));
    figures.wall[name].push_back(wall);
  }
  return figures;
}

void AddPaceRow(Table& table, const std::string& what, const PaceFigures& pace,
                const std::string& name, const char* goal, bool judged) {
  // A case with no record gets a row saying so, instead of vanishing from the table.
  const auto cases = pace.ratio.find(name);
  if (cases == pace.ratio.end()) {
    table.push_back({what, "no figure: the pace bench failed", "", goal, "not measured"});
    return;
  }
  const double ratio = Median(cases->second);
  table.push_back({what,
                   Format("%.3f", ratio) + " (" + Format("%.3f s", Median(pace.wall.at(name))) +
                       ")" + (pace.finished ? "" : ", stopped: too slow"),
                   "", goal, judged ? Within(ratio, 1, 0.03) : "stated"});
}

void MeasurePace(Bench& bench) {
  PaceFigures pace = RunPace(bench.paths, bench.runs, {});
  AddPaceRow(bench.table, "pace: deal of 36, sound off, wall / 36 ticks, scale 1", pace,
             "deal_silent", "1.00 +- 0.03", true);
  AddPaceRow(bench.table, "pace: move of 13 stones, sound off, wall / its ticks, scale 1", pace,
             "move_silent", "1.00 +- 0.03", true);
  AddPaceRow(bench.table, "pace: deal of 36, sound on, wall / 36 ticks, scale 1", pace,
             "deal_sound", "held back only by a full queue", false);
}

}  // namespace tumbrix::bench
