/*
 * Times a program from launch to the first map event under the root window, then adds up its CPU
 * time and stops it. The constructor subscribes to the root once, and one object then serves
 * launches one after another. Each call empties the event queue, launches, and sleeps in poll
 * until the event or the time limit comes.
 */
#include "map_watch.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>

#include "proc_figures.h"

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/Xlib.h>

namespace tumbrix::bench {

MapWatch::MapWatch() : display_(XOpenDisplay(nullptr)) {
  if (!display_) {
    std::fprintf(stderr, "no X display to watch\n");
    std::exit(1);
  }
  root_ = DefaultRootWindow(display_);
  XSelectInput(display_, root_, SubstructureNotifyMask);
}

MapWatch::~MapWatch() { XCloseDisplay(display_); }

MapTime MapWatch::Time(const Paths& paths, const std::vector<std::string>& command,
                       const Environment& environment) {
  // What the last program's end left in the queue is no start-up of this one.
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
  }
  MapTime time;
  const double begin = Now();
  const pid_t pid = Launch(paths, command, environment);
  const double give_up = begin + kGiveUpSeconds;
  for (bool mapped = false; !mapped;) {
    // Xlib may already have read events from the socket, and poll would not report those, so its
    // queue is emptied before sleeping.
    while (!mapped && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      mapped = event.type == MapNotify && event.xmap.event == root_;
    }
    if (mapped) {
      time.seconds = Now() - begin;
      break;
    }
    const double left = give_up - Now();
    if (left <= 0) break;
    // The added millisecond keeps a short remainder from becoming a zero timeout: 0.0004 s waits 1
    // ms.
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>(left * 1000) + 1);
  }
  if (!std::isnan(time.seconds)) {
    // Sampled before Stop, while the process still has its figures.
    const CpuSample sample = SampleCpu(pid);
    time.cpu_seconds = 0;
    for (const auto& [thread, seconds] : sample.thread_seconds) time.cpu_seconds += seconds;
  }
  Stop(pid);
  return time;
}

}  // namespace tumbrix::bench
