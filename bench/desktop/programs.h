// The programs measured: started in the bench's folder, watched until their window or picture
// shows, timed and stopped.
#pragma once

#include <sys/types.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "x_display.h"

namespace tumbrix::bench {

inline constexpr double kGiveUpSeconds = 20;

double Now();
void Sleep(double seconds);

// Polls `done` until it holds or the time is up; whether it held.
bool WaitUntil(const std::function<bool()>& done, double timeout_seconds = kGiveUpSeconds);

struct Paths {
  std::string game;
  std::string minimal;
  std::string pace;
  std::string other_game;  // an X11 sowing game as a yardstick; empty when it is not installed
  std::filesystem::path folder;  // holds the picture, the raw picture and the captures
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts the command in the bench's folder; its standard output goes to `output` when given.
pid_t Launch(const Paths& paths, const std::vector<std::string>& command,
             const Environment& environment, const char* output = nullptr);
void Stop(pid_t pid);
// Whether the process ended by itself within the time; if not, it is stopped.
bool WaitForExit(pid_t pid, double timeout_seconds);

struct StartUp {
  pid_t pid = -1;
  double seconds = NAN;
  bool blank_seen = false;
};

// From exec to the first poll that finds the whole picture on screen; whether a window was
// ever seen showing anything else first.
StartUp Start(Display11& x, const Paths& paths, const std::vector<std::string>& command,
              const Environment& environment, const std::vector<std::uint32_t>& picture);

// From exec to the first poll that finds a viewable top-level window that was not there before.
StartUp StartToWindow(Display11& x, const Paths& paths, const std::vector<std::string>& command,
                      const Environment& environment);

// The share of a core the process uses while `wait` runs.
double CpuShareWhile(pid_t pid, const std::function<void()>& wait);

}  // namespace tumbrix::bench
