/*
 * Reads the text files under /proc and turns them into figures. CPU time comes from two samples,
 * one before the work and one after, whose difference is taken afterwards. A file that cannot be
 * opened yields zero, no entry or NAN instead of an error.
 */
#include "proc_figures.h"

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tumbrix::bench {

CpuSample SampleCpu(pid_t pid) {
  CpuSample sample;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = ::opendir(tasks.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
      double nanoseconds = 0;
      // The first number in schedstat is the time spent running. A thread that ended since the
      // listing cannot be read and gets no entry.
      if (stat >> nanoseconds) sample.thread_seconds[entry->d_name] = nanoseconds / 1e9;
    }
    ::closedir(dir);
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  if (text.rfind(')') == std::string::npos) return sample;
  // The program's name stands in brackets and may itself hold spaces or brackets, so the count
  // starts after the last one: the first field read is number 3, and 14 and 15 are user and system
  // time.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stod(field);
    if (i == 15) system = std::stod(field);
  }
  sample.process_seconds = (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  return sample;
}

double CpuSecondsBetween(const CpuSample& before, const CpuSample& after) {
  double seconds = 0;
  for (const auto& [thread, used] : before.thread_seconds) {
    if (!after.thread_seconds.contains(thread) || before.thread_seconds.empty())
      return after.process_seconds - before.process_seconds;
  }
  for (const auto& [thread, used] : after.thread_seconds) {
    // A thread that started between the samples counts from zero.
    const auto earlier = before.thread_seconds.find(thread);
    seconds += used - (earlier == before.thread_seconds.end() ? 0 : earlier->second);
  }
  return after.thread_seconds.empty() ? after.process_seconds - before.process_seconds : seconds;
}

double PeakResidentMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel gives this in kB: 20480 becomes 20.
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return NAN;
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one_minute = NAN;
  in >> one_minute;
  return one_minute;
}

}  // namespace tumbrix::bench
