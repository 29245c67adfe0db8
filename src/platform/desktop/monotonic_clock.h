// Desktop-internal: the backend's clock, shared by the parts that time what they do.
#pragma once

#include <chrono>

namespace tumbrix::platform {

class MonotonicClock {
 public:
  // Seconds since the clock was made, read without a system call.
  double Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace tumbrix::platform
