// The parts the bench measures, one function each: each adds its rows to the table.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_table.h"
#include "platform/timer.h"
#include "programs.h"
#include "x_display.h"

namespace tumbrix::bench {

inline constexpr double kTickSeconds = 1 / platform::kTicksPerSecond;
// The desktop backend closes its sound device after 2 s of silence: this is safely later.
inline constexpr double kAudioCloseWaitSeconds = 4;

struct Bench {
  Paths paths;
  int runs;
  // The picture as it should show, 0xRRGGBB, row by row.
  std::vector<std::uint32_t> picture;
  Display11& x;
  Table& table;
};

// The game as it starts by default: only its sound goes nowhere.
Environment QuietSound();

// Pace, in process: the real view over the desktop backend.
void MeasurePace(Bench& bench);

// Whether the game comes up showing its picture at all: without it no figure means anything.
bool GameShowsItsPicture(Bench& bench);

// What each start of a program gave.
struct StartFigures {
  std::vector<double> seconds, megabytes;
  int blank = 0;
};

// Start-up and memory: the game against the minimal program on the same path, and against
// another X11 sowing game. Returns the minimal program's figures on the window framebuffer,
// the floor of the game's memory later on.
StartFigures MeasureStartUp(Bench& bench);

// Start-up by MapNotify, from fork to the server's mapping of the first window: the game, the
// least an Xlib program does and an Xlib program that loads SDL2 after its window is mapped,
// against xmancala in the same run; then where an SDL2 program's start-up goes, step by step.
void MeasureStartToMappedWindow(Bench& bench);

// A live game: an answer to a click, a deal, then rest. Its memory row needs the floor from
// the start-up part, and is left out without it.
void MeasureLiveGame(Bench& bench, const std::optional<StartFigures>& framebuffer_floor);

// Larger displays: the pace of a deal and the CPU it takes when the picture is scaled up.
void MeasureLargerScales(Bench& bench);

// Sound: a deal of 72 stones captured by the disk audio driver, in one opening of the device.
void MeasureSound(Bench& bench);

// Asked to end while the computer thinks (SIGTERM, the close box): from the request to the
// process's end.
void MeasureEndRequests(Bench& bench);

// Shared by the parts.

// The in-process pace bench's lines, by case: wall time against the ticks asked for.
struct PaceFigures {
  std::map<std::string, std::vector<double>> ratio, wall;
  bool finished = false;
};

PaceFigures RunPace(const Paths& paths, int runs, Environment environment);
void AddPaceRow(Table& table, const std::string& what, const PaceFigures& pace,
                const std::string& name, const char* goal, bool judged);

void AddMemoryRow(Table& table, const std::string& what, const std::vector<double>& megabytes,
                  const StartFigures& floor, double limit);

// The share of a core the game uses in the first 2 s of a deal of 36 stones (which lasts
// 2.1 s), started with the space bar in its focused window. None when no stones came on screen:
// a figure for a game that did not deal would say nothing.
std::optional<double> DealCpuShare(Display11& x, pid_t pid,
                                   const std::vector<std::uint32_t>& picture);
// The CPU figure of the deals that showed, and how many did.
std::string DealCpuFigure(const std::vector<double>& shares, int tried);

}  // namespace tumbrix::bench
