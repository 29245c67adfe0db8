#include "platform/desktop/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace tumbrix::platform {
namespace {

static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> end_signal{0};
std::atomic<int> display_calls{0};
// Written to by the handler, read by no one: its readable end wakes a sleeping poll.
int wake_pipe[2] = {-1, -1};
struct sigaction previous_term_action {};
struct sigaction previous_interrupt_action {};
struct sigaction previous_alarm_action {};

void OnEndSignal(int signal_number) {
  if (display_calls.load() > 0) {
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered as the handler returns
    return;
  }
  end_signal.store(signal_number);
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);
  }
}

void OnWindowShowTimeout(int) {
  constexpr char kProgram[] = "tumbrix: ";
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kProgram, sizeof kProgram - 1);
  written = write(STDERR_FILENO, kWindowNotShown, sizeof kWindowNotShown - 1);
  written = write(STDERR_FILENO, "\n", 1);
  // Skips exit handlers and destructors, which could deadlock inside a signal handler.
  _exit(1);
}

}  // namespace

void InstallEndSignalHandlers() {
  end_signal.store(0);
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = -1;
    wake_pipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previous_term_action);
  sigaction(SIGINT, &action, &previous_interrupt_action);
}

void RestoreEndSignalHandlers() {
  sigaction(SIGTERM, &previous_term_action, nullptr);
  sigaction(SIGINT, &previous_interrupt_action, nullptr);
  for (int& end : wake_pipe) {
    if (end >= 0) close(end);
    end = -1;
  }
}

bool EndSignalReceived() { return end_signal.load() != 0; }

int EndSignalWakeDescriptor() { return wake_pipe[0]; }

DisplayCall::DisplayCall() { ++display_calls; }

DisplayCall::~DisplayCall() { --display_calls; }

WindowShowWatch::WindowShowWatch() {
  struct sigaction action {};
  action.sa_handler = &OnWindowShowTimeout;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &previous_alarm_action);
  alarm(kWindowShowLimitSeconds);
}

WindowShowWatch::~WindowShowWatch() {
  // Cancelled first: a late alarm would otherwise reach the restored action, which by default
  // kills the program.
  alarm(0);
  sigaction(SIGALRM, &previous_alarm_action, nullptr);
}

}  // namespace tumbrix::platform
