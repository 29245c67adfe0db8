// Start-up to the mapped window as the X server sees it: from fork to the MapNotify of a new
// top-level window. The root window is watched for SubstructureNotify, so nothing polls, and
// the moment is the server's own, the same for any X11 program.
#pragma once

#include <string>
#include <vector>

#include "programs.h"

struct _XDisplay;

namespace tumbrix::bench {

struct MapTime {
  double seconds = NAN;      // from fork to the MapNotify; NAN when no window was mapped
  double cpu_seconds = NAN;  // the program's own CPU time by then, which load hardly moves
};

class MapWatch {
 public:
  MapWatch();  // on $DISPLAY, a connection of its own
  ~MapWatch();
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  // Starts the command, waits for its first top-level window to be mapped, and stops it.
  MapTime Time(const Paths& paths, const std::vector<std::string>& command,
               const Environment& environment);

 private:
  _XDisplay* display_;
  unsigned long root_ = 0;
};

}  // namespace tumbrix::bench
