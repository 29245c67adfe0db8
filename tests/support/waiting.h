// What the tests of the game on a real display share: polling for a state with a guard against
// a hang, and a command's output.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace tumbrix::testing {

inline constexpr double kWaitTimeoutSeconds = 15.0;

// Polls until `done` holds, or gives up after the timeout: a guard against a hang, not a limit
// on how soon.
inline bool WaitFor(const std::function<bool()>& done,
                    double timeout_seconds = kWaitTimeoutSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    ::usleep(50'000);
  }
  return done();
}

// What the command prints on standard output; "" when it cannot be started.
inline std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) text += chunk.data();
    ::pclose(pipe);
  }
  return text;
}

}  // namespace tumbrix::testing
