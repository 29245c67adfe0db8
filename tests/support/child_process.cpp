/*
 * Forks a child to run a function, and builds such a function for launching a program by exec. The
 * parent learns of the end by polling waitpid without blocking, and the first status it collects
 * is kept in `status_`. From then on that field, not the pid, decides what signalling, waiting and
 * destruction do.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tumbrix::testing {

ChildProcess::ChildProcess(const std::function<int()>& body) {
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  // _exit skips the exit handlers and stream buffers copied from the test process, which would
  // otherwise run or be written twice.
  if (pid_ == 0) ::_exit(body());
}

ChildProcess::~ChildProcess() {
  if (status_) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool ChildProcess::Signal(int signal_number) const {
  // Once reaped, the pid may belong to another process, so it is no longer signalled.
  return !status_ && ::kill(pid_, signal_number) == 0;
}

std::optional<int> ChildProcess::EndStatus() {
  int status = 0;
  if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return status_;
}

std::optional<int> ChildProcess::WaitForEnd(double timeout_seconds) {
  WaitFor([&] { return EndStatus().has_value(); }, timeout_seconds);
  return status_;
}

namespace {

bool SendTo(const std::string& path, int fd) {
  if (path.empty()) return true;
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  return file >= 0 && ::dup2(file, fd) >= 0 && ::close(file) == 0;
}

}  // namespace

std::function<int()> Program(Launch launch) {
  return [launch = std::move(launch)]() -> int {
    if (!launch.folder.empty() && ::chdir(launch.folder.c_str()) != 0) return 126;
    for (const auto& [name, value] : launch.environment) {
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    if (!SendTo(launch.output_file, 1) || !SendTo(launch.error_file, 2)) return 126;
    // The pointers refer to strings owned by the closure, which outlives the exec call.
    std::vector<char*> argv;
    for (const std::string& argument : launch.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (launch.program.empty()) {
      ::execvp(argv[0], argv.data());
    } else {
      ::execv(launch.program.c_str(), argv.data());
    }
    return 127;
  };
}

}  // namespace tumbrix::testing
