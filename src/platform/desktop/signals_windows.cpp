// The Windows counterparts of the signals that end the game: Ctrl+C, Ctrl+Break and a closed
// console, and the end of the player's session (logging off, shutting down), all end it as a
// closed window does.
#include <windows.h>

#include <atomic>

#include "platform/desktop/signals.h"

namespace tumbrix::platform {
namespace {

std::atomic<bool> end_requested{false};
HHOOK session_end_hook = nullptr;
// Set once the game has ended, so that the handler of a closing console lets the system go on.
HANDLE game_ended = nullptr;
// The system ends the program this long after a closing console's handler was called: the game
// ends well before, and by itself.
constexpr DWORD kConsoleCloseWaitMilliseconds = 4000;

BOOL WINAPI OnConsoleControl(DWORD event) {
  end_requested.store(true);
  // The process goes when this returns from a closed console, a log-off or a shut-down: it waits
  // for the game to end first. Ctrl+C and Ctrl+Break leave the process running.
  if ((event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) &&
      game_ended != nullptr)
    WaitForSingleObject(game_ended, kConsoleCloseWaitMilliseconds);
  return TRUE;
}

// Sees the messages sent to the game's window before the window does. Asked whether the
// session may end, the game says yes and ends at its next look at its events, as on Esc.
LRESULT CALLBACK OnSentMessage(int code, WPARAM w_param, LPARAM l_param) {
  if (code == HC_ACTION) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(l_param);
    if (message->message == WM_QUERYENDSESSION ||
        (message->message == WM_ENDSESSION && message->wParam != FALSE))
      end_requested.store(true);
  }
  return CallNextHookEx(session_end_hook, code, w_param, l_param);
}

}  // namespace

void InstallEndSignalHandlers() {
  end_requested.store(false);
  if (game_ended == nullptr) game_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (game_ended != nullptr) ResetEvent(game_ended);
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
  session_end_hook =
      SetWindowsHookExW(WH_CALLWNDPROC, &OnSentMessage, nullptr, GetCurrentThreadId());
}

void RestoreEndSignalHandlers() {
  if (game_ended != nullptr) SetEvent(game_ended);
  if (session_end_hook != nullptr) UnhookWindowsHookEx(session_end_hook);
  session_end_hook = nullptr;
  SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
}

bool EndSignalReceived() { return end_requested.load(); }

// The waits on Windows look at the flag at least every 100 ms: nothing to poll.
int EndSignalWakeDescriptor() { return -1; }

// Nothing in SDL's Windows video waits on the system without end: no call needs marking, and
// showing the window returns at once, so there is nothing to watch.
DisplayCall::DisplayCall() = default;
DisplayCall::~DisplayCall() = default;
WindowShowWatch::WindowShowWatch() = default;
WindowShowWatch::~WindowShowWatch() = default;

}  // namespace tumbrix::platform
