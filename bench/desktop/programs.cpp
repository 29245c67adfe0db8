/*
 * Runs a program as a child process and times it by polling the X server until its window, or its
 * whole picture, is there. The start functions hand back the pid even when the wait times out,
 * with seconds still NAN, so the caller has to stop the child in either case. Stopping also reaps
 * it, after which the pid must not be used again.
 */
#include "programs.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/screen.h"
#include "proc_figures.h"

namespace tumbrix::bench {

namespace {

using platform::kScreenWidth;

constexpr std::pair<int, int> kProbes[] = {{5, 5},     {320, 240}, {634, 474}, {100, 350},
                                           {490, 350}, {40, 120},  {600, 120}, {320, 20}};

}  // namespace

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The last call after the deadline catches a condition that came true during the final sleep.
bool WaitUntil(const std::function<bool()>& done, double timeout_seconds) {
  const double end = Now() + timeout_seconds;
  while (Now() < end) {
    if (done()) return true;
    Sleep(0.0005);
  }
  return done();
}

pid_t Launch(const Paths& paths, const std::vector<std::string>& command,
             const Environment& environment, const char* output) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // This comes before execv, so a relative program path is looked up from the bench's folder.
    // Exit code 126 means the set-up failed, 127 that the program could not be run.
    if (::chdir(paths.folder.c_str()) != 0) ::_exit(126);
    // The disk audio driver's warnings go to a log of their own.
    if (!std::freopen("log.txt", "a", stderr)) ::_exit(126);
    if (output && !std::freopen(output, "w", stdout)) ::_exit(126);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
      arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    ::_exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

bool WaitForExit(pid_t pid, double timeout_seconds) {
  const bool ended =
      WaitUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, timeout_seconds);
  // A child that ended was already reaped by the waitpid in the poll; only one still running is
  // killed here.
  if (!ended) Stop(pid);
  return ended;
}

StartUp Start(Display11& x, const Paths& paths, const std::vector<std::string>& command,
              const Environment& environment, const std::vector<std::uint32_t>& picture) {
  // A window left from the run before would match at once and give a time far too short.
  WaitUntil([&] { return !x.Find("Tumbrix"); });
  StartUp start;
  const double begin = Now();
  start.pid = Launch(paths, command, environment);
  const bool shown = WaitUntil([&] {
    std::optional<XWindow> window = x.Find("Tumbrix");
    if (!window) return false;
    x.Use(*window);
    // A few single points first, the whole grid only once they match: a poll must not keep
    // the X server from the program it watches.
    for (const auto& [px, py] : kProbes) {
      // A failed read gives 0xFFFFFFFF, which matches no 0xRRGGBB colour, so it counts as not yet
      // shown.
      if (x.Pixel(px, py) != picture[static_cast<std::size_t>(py * kScreenWidth + px)]) {
        start.blank_seen = true;
        return false;
      }
    }
    if (x.Differing(picture, 7) == 0) return true;
    start.blank_seen = true;
    return false;
  });
  if (shown) start.seconds = Now() - begin;
  return start;
}

StartUp StartToWindow(Display11& x, const Paths& paths, const std::vector<std::string>& command,
                      const Environment& environment) {
  // Taken before the launch, so that windows already on the display are not mistaken for the
  // program's own.
  const std::vector<XWindow> before = x.Viewable();
  StartUp start;
  const double begin = Now();
  start.pid = Launch(paths, command, environment);
  const bool mapped = WaitUntil([&] {
    for (XWindow window : x.Viewable())
      if (std::find(before.begin(), before.end(), window) == before.end()) return true;
    return false;
  });
  if (mapped) start.seconds = Now() - begin;
  return start;
}

// CPU seconds over wall seconds: 0.5 s used in a wait of 2 s gives 0.25. Several busy threads can
// bring it above 1.
double CpuShareWhile(pid_t pid, const std::function<void()>& wait) {
  const CpuSample before = SampleCpu(pid);
  const double begin = Now();
  wait();
  return CpuSecondsBetween(before, SampleCpu(pid)) / (Now() - begin);
}

}  // namespace tumbrix::bench
