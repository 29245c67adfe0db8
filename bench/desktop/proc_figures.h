// What /proc tells about a process and the machine: CPU time, peak memory, load.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace tumbrix::bench {

// CPU time of a process: per thread from the scheduler's nanosecond counts, and for the whole
// process (threads that have ended included) in clock ticks from /proc/<pid>/stat.
struct CpuSample {
  std::map<std::string, double> thread_seconds;
  double process_seconds = 0;
};

CpuSample SampleCpu(pid_t pid);

// The CPU seconds used between two samples: the fine per-thread count while every thread
// lived through it, else the coarse count of the whole process.
double CpuSecondsBetween(const CpuSample& before, const CpuSample& after);

// VmHWM; not a number when the process is gone.
double PeakResidentMegabytes(pid_t pid);

// The machine's load average over the last minute.
double LoadAverage();

}  // namespace tumbrix::bench
