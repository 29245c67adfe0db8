/*
 * Runs a command as a child process joined by two pipes and uses it as a move chooser: each Choose
 * writes one position line and blocks until one line comes back. The constructor makes a first
 * such exchange, so it returns only once the command has given a legal answer.
 */
#include "chooser_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace judge {

ChooserProcess::ChooserProcess(const std::vector<std::string>& command) {
  for (const auto& word : command) description_ += (description_.empty() ? "" : " ") + word;
  int to_child[2];
  int from_child[2];
  // Close-on-exec: another level's co-process must not hold this one's input open.
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The copies that dup2 makes on 0 and 1 do not carry close-on-exec, so they outlive execvp.
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[0]);
    close(to_child[1]);
    close(from_child[0]);
    close(from_child[1]);
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  to_ = fdopen(to_child[1], "w");
  from_ = fdopen(from_child[0], "r");
  // The command may bring its build up to date as it starts: one start at a time, each waited
  // for with a first position, so that no two builds run in the same folder.
  static std::mutex one_start_at_a_time;
  std::lock_guard lock(one_start_at_a_time);
  Choose({0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0});
}

ChooserProcess::~ChooserProcess() {
  // The input is closed before waitpid, since a child that reads to end of file stops only then.
  if (to_ != nullptr) std::fclose(to_);
  if (from_ != nullptr) std::fclose(from_);
  if (pid_ > 0) {
    int status;
    waitpid(pid_, &status, 0);
  }
}

int ChooserProcess::Choose(const Position& position) {
  const auto start = std::chrono::steady_clock::now();
  const std::string line = FormatLine(position) + "\n";
  if (std::fputs(line.c_str(), to_) < 0 || std::fflush(to_) != 0) {
    throw std::runtime_error(description_ + ": cannot write to it");
  }
  char answer[64];
  if (std::fgets(answer, sizeof answer, from_) == nullptr) {
    throw std::runtime_error(description_ + ": no answer to " + FormatLine(position));
  }
  last_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int pit = std::atoi(answer);
  // atoi gives 0 for text that is no number, so the first character must be a digit from 0 to 5
  // too.
  if (answer[0] < '0' || answer[0] > '5' || !IsLegalMove(position, pit)) {
    throw std::runtime_error(description_ + ": answered '" + answer + "' to " +
                             FormatLine(position));
  }
  return pit;
}

// Gives -1 when there is no VmHWM line to read, as after the child has ended.
long ChooserProcess::PeakResidentKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

}  // namespace judge
