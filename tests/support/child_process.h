// A child process of a test: started, signalled, waited for with a guard against a hang, and
// killed and reaped if the test ends first.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/waiting.h"

namespace tumbrix::testing {

class ChildProcess {
 public:
  // Runs `body` in a forked child, which ends with the status `body` returns. The body runs in
  // a copy of the test process: it uses no assertions and reports through its status.
  explicit ChildProcess(const std::function<int()>& body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool Signal(int signal_number) const;
  // The wait status once the child has ended; nullopt while it runs.
  std::optional<int> EndStatus();
  // Waits for the end; nullopt when the child is still running after the guard.
  std::optional<int> WaitForEnd(double timeout_seconds = kWaitTimeoutSeconds);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// How a program is started in a child: where, with which environment changes (an empty value
// removes the variable) and where its output goes (empty: inherited).
struct Launch {
  std::vector<std::string> arguments;  // the first names the program, looked up on PATH
  std::string folder;
  std::vector<std::pair<std::string, std::string>> environment;
  std::string output_file;
  std::string error_file;
  std::string program;  // when set, run instead of arguments[0], which is then only its name
};

// A body for ChildProcess that starts the program; 126 when the set-up fails, 127 when the
// program cannot be run.
std::function<int()> Program(Launch launch);

}  // namespace tumbrix::testing
