// Desktop-internal: the signals that end the game, and the watch on a window that never shows.
// signals_posix.cpp holds them on POSIX systems, signals_windows.cpp their Windows counterparts.
#pragma once

namespace tumbrix::platform {

// A window that has not appeared this long after it was shown never will.
inline constexpr unsigned kWindowShowLimitSeconds = 2;
inline constexpr char kWindowNotShown[] = "the game's window did not appear within 2 seconds";
static_assert(kWindowShowLimitSeconds == 2, "the line names the limit");

// SIGTERM and SIGINT end the game as a closed window does, from installing the handlers until
// they are restored. While the program waits inside a call to the display server, which a
// signal does not interrupt, they end it at once.
void InstallEndSignalHandlers();
void RestoreEndSignalHandlers();
bool EndSignalReceived();
// A descriptor that turns readable when an end signal arrives, so that a sleep polling it beside
// its others wakes even for a signal that came just before it began; -1 where there is none.
int EndSignalWakeDescriptor();

// Marks a call that may wait on the display server for as long as it likes.
class DisplayCall {
 public:
  DisplayCall();
  ~DisplayCall();
  DisplayCall(const DisplayCall&) = delete;
  DisplayCall& operator=(const DisplayCall&) = delete;
};

// Ends the program with kWindowNotShown where showing the window has not returned within the
// limit: SDL waits without end for a window that is never mapped. An alarm, not a thread: it
// costs nothing, even where memory is short.
class WindowShowWatch {
 public:
  WindowShowWatch();
  ~WindowShowWatch();
  WindowShowWatch(const WindowShowWatch&) = delete;
  WindowShowWatch& operator=(const WindowShowWatch&) = delete;
};

}  // namespace tumbrix::platform
