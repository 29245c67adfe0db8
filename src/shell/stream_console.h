// The program's console on a stream: the terminal on the desktop, a string in tests.
#pragma once

#include <ostream>
#include <string_view>

#include "shell/program.h"

namespace tumbrix {

class StreamConsole final : public Console {
 public:
  explicit StreamConsole(std::ostream& stream) : stream_(stream) {}
  // Each message whole and at once, as a fatal message must be seen before the game ends.
  void Write(std::string_view text) override { stream_ << text << std::flush; }

 private:
  std::ostream& stream_;
};

}  // namespace tumbrix
