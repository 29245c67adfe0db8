/*
 * Measures how soon the game shows its picture and how much memory that takes, beside a minimal
 * program under the same settings and, if given, another game. Each start goes through one helper
 * that records the time, whether a blank window came first and the peak memory, then stops the
 * program. The figures pile up in one set per program and setting, and the rows compare medians of
 * matching sets. The framebuffer floor is handed back because the memory row after a deal needs
 * it.
 */
#include <cstdio>
#include <filesystem>

#include "parts.h"
#include "proc_figures.h"

namespace tumbrix::bench {

namespace {

namespace fs = std::filesystem;

// Takes over a program that is already running: records its figures in the set given and ends it.
void MeasureStart(const StartUp& start, const char* name, StartFigures& figures) {
  std::fprintf(stderr, "  %s: %.1f ms%s\n", name, 1000 * start.seconds,
               start.blank_seen ? ", blank first" : "");
  figures.seconds.push_back(start.seconds);
  figures.blank += start.blank_seen;
  // Gives the program half a second to settle, so the peak covers slightly more than the first
  // picture. It must be read before Stop.
  Sleep(0.5);
  figures.megabytes.push_back(PeakResidentMegabytes(start.pid));
  Stop(start.pid);
}

void StartOnce(Bench& bench, const std::vector<std::string>& command,
               const Environment& environment, StartFigures& figures) {
  // The temporary file name lives until the whole call returns, so passing its c_str() is fine.
  MeasureStart(Start(bench.x, bench.paths, command, environment, bench.picture),
               fs::path(command[0]).filename().c_str(), figures);
}

void AddStartRow(Table& table, const char* what, const StartFigures& mine,
                 const StartFigures& floor) {
  // A ratio of two medians, not a median of ratios: 39 ms against 30 ms is 1.30x, which the limit
  // of 1.2 turns into "missed by 0.10x".
  const double ratio = Median(mine.seconds) / Median(floor.seconds);
  std::string verdict = AtMost(ratio, 1.2, "%.2fx");
  // Blank windows are added to the verdict without replacing it, so a fast start can read "met,
  // blank first 2 times".
  if (mine.blank > 0) verdict += ", blank first " + std::to_string(mine.blank) + " times";
  table.push_back({what,
                   Format("%.1f ms", 1000 * Median(mine.seconds)) + " = " + Format("%.2fx", ratio) +
                       ", blank first: " + std::to_string(mine.blank) + "/" +
                       std::to_string(mine.seconds.size()),
                   Format("%.1f ms", 1000 * Median(floor.seconds)), "<= 1.2x, no blank", verdict});
}

}  // namespace

// SDL's dummy driver accepts sound and plays none, which keeps audio hardware out of the timings.
Environment QuietSound() { return {{"SDL_AUDIODRIVER", "dummy"}}; }

// One trial start before the measurements, so a game that fails to show its picture is found out
// early. Its time is not recorded, and the program is stopped in either case.
bool GameShowsItsPicture(Bench& bench) {
  StartUp trial = Start(bench.x, bench.paths, {bench.paths.game}, QuietSound(), bench.picture);
  Stop(trial.pid);
  return !std::isnan(trial.seconds);
}

// The limit serves both the goal text and the verdict, so the two cannot drift apart. The floor's
// megabytes must come from the same setting as the list given.
void AddMemoryRow(Table& table, const std::string& what, const std::vector<double>& megabytes,
                  const StartFigures& floor, double limit) {
  const double ratio = Median(megabytes) / Median(floor.megabytes);
  table.push_back({what, Format("%.1f MB", Median(megabytes)) + " = " + Format("%.2fx", ratio),
                   Format("%.1f MB", Median(floor.megabytes)), "<= " + Format("%.1fx", limit),
                   AtMost(ratio, limit, "%.2fx")});
}

StartFigures MeasureStartUp(Bench& bench) {
  const Paths& paths = bench.paths;
  Table& table = bench.table;
  const Environment quiet = QuietSound();
  // The render driver is forced through the environment, so the game and the minimal program get
  // the same one.
  const Environment opengl = {{"SDL_AUDIODRIVER", "dummy"}, {"SDL_RENDER_DRIVER", "opengl"}};
  // Turning framebuffer acceleration off as well keeps SDL from putting a window surface through
  // an accelerated renderer.
  const Environment software = {{"SDL_AUDIODRIVER", "dummy"},
                                {"SDL_RENDER_DRIVER", "software"},
                                {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
  const std::vector<std::string> game = {paths.game};
  const std::string raw_picture = (paths.folder / "picture.argb").string();
  // The last argument tells the minimal program which way to draw; the rest of the command is the
  // same.
  const std::vector<std::string> minimal_renderer = {paths.minimal, raw_picture, "renderer"};
  const std::vector<std::string> minimal_framebuffer = {paths.minimal, raw_picture, "framebuffer"};
  // minimal_software holds the framebuffer variant under default settings; the software render
  // driver has its own set, minimal_software_renderer.
  StartFigures game_default, minimal_software, other_game;
  StartFigures game_gl, minimal_gl, game_software, minimal_software_renderer;
  // The programs take turns, so that all see the same machine.
  for (int run = 0; run < bench.runs; ++run) {
    StartOnce(bench, game, quiet, game_default);
    StartOnce(bench, minimal_framebuffer, quiet, minimal_software);
    // This program is timed to its window, not to a picture, so it skips the helper that compares
    // against one.
    if (!paths.other_game.empty())
      MeasureStart(StartToWindow(bench.x, paths, {paths.other_game}, quiet),
                   fs::path(paths.other_game).filename().c_str(), other_game);
    StartOnce(bench, game, opengl, game_gl);
    StartOnce(bench, minimal_renderer, opengl, minimal_gl);
    StartOnce(bench, game, software, game_software);
    StartOnce(bench, minimal_renderer, software, minimal_software_renderer);
  }

  AddStartRow(table,
              "start-up to the picture, as started by default; floor: minimal, window framebuffer",
              game_default, minimal_software);
  if (!paths.other_game.empty()) {
    // The game is timed to its whole picture and the other only to its window, so the goal of 1
    // asks more of the game.
    const double ratio = Median(game_default.seconds) / Median(other_game.seconds);
    table.push_back(
        {"start-up: game to the whole picture; floor: xmancala to its mapped window",
         Format("%.1f ms", 1000 * Median(game_default.seconds)) + " = " + Format("%.2fx", ratio),
         Format("%.1f ms", 1000 * Median(other_game.seconds)), "no slower",
         AtMost(ratio, 1, "%.2fx")});
    // What SDL2 itself costs before any of the game's own work.
    const double floor_ratio = Median(minimal_software.seconds) / Median(other_game.seconds);
    table.push_back({"start-up: minimal, window framebuffer, to its picture; floor: xmancala",
                     Format("%.1f ms", 1000 * Median(minimal_software.seconds)) + " = " +
                         Format("%.2fx", floor_ratio),
                     Format("%.1f ms", 1000 * Median(other_game.seconds)), "stated", "stated"});
  }
  // Each forced driver is compared with the minimal program under that same driver, so the
  // driver's own cost is in both figures.
  AddStartRow(table,
              "start-up to the picture, SDL_RENDER_DRIVER=opengl; floor: minimal, same renderer",
              game_gl, minimal_gl);
  AddStartRow(table,
              "start-up to the picture, SDL_RENDER_DRIVER=software; floor: minimal, same renderer",
              game_software, minimal_software_renderer);
  // The default start is held to 1.1 times its floor; the two forced drivers below may reach 1.2.
  AddMemoryRow(table,
               "peak memory (VmHWM) at start, as started by default; floor: minimal, framebuffer",
               game_default.megabytes, minimal_software, 1.1);
  AddMemoryRow(table,
               "peak memory (VmHWM) at start, SDL_RENDER_DRIVER=opengl; floor: minimal, same",
               game_gl.megabytes, minimal_gl, 1.2);
  AddMemoryRow(table,
               "peak memory (VmHWM) at start, SDL_RENDER_DRIVER=software; floor: minimal, same",
               game_software.megabytes, minimal_software_renderer, 1.2);
  // Stated without a goal, and left out when no other game was given.
  if (!paths.other_game.empty()) {
    table.push_back({"peak memory (VmHWM) of xmancala, 0.5 s after its window",
                     Format("%.1f MB", Median(other_game.megabytes)), "", "stated", "stated"});
  }
  // The caller passes this on as the floor for memory after a deal.
  return minimal_software;
}

}  // namespace tumbrix::bench
