// A level's choose command kept open as a co-process: one position written, one pit read back.
#pragma once

#include <sys/types.h>
#include <cstdio>
#include <string>
#include <vector>

#include "judge_board.h"

namespace judge {

class ChooserProcess {
 public:
  explicit ChooserProcess(const std::vector<std::string>& command);
  ~ChooserProcess();
  ChooserProcess(const ChooserProcess&) = delete;
  ChooserProcess& operator=(const ChooserProcess&) = delete;

  // The pit the level plays; throws when the command answers nothing or no legal move.
  int Choose(const Position& position);
  // Seconds the last answer took, from writing the line to reading the pit.
  double last_seconds() const { return last_seconds_; }
  // Peak resident memory so far, from /proc, in kB.
  long PeakResidentKb() const;

 private:
  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
  std::string description_;
  double last_seconds_ = 0;
};

}  // namespace judge
