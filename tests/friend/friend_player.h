// The whole game on the headless backend, played online: one player's program with its real
// connection to the real server, and the two screens of a friend's game driven side by side.
// The programs' clocks are virtual; the network's time is real, so waiting for the server is
// waiting, with a generous bound, on what the connections bring.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/connection.h"
#include "platform/headless/headless.h"
#include "shell/online/friend_game.h"
#include "shell/program.h"
#include "shell/stream_console.h"

namespace tumbrix::testing {

inline constexpr double kNetworkBoundSeconds = 30.0;

// Counts what the connections bring, so that a test can wait for the next arrival.
class Arrivals {
 public:
  void Note() {
    std::lock_guard lock(mutex_);
    ++count_;
    signal_.notify_all();
  }
  std::uint64_t count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // Until an arrival after `seen`, at most `seconds`.
  void WaitBeyond(std::uint64_t seen, double seconds);

 private:
  std::mutex mutex_;
  std::condition_variable signal_;
  std::uint64_t count_ = 0;
};

struct ScreenPoint {
  int x;
  int y;
};
ScreenPoint PitPoint(PositionIndex pit);
inline constexpr ScreenPoint kNewGamePoint{90, 350};
inline constexpr ScreenPoint kExitPoint{90, 430};
ScreenPoint StonesPoint(int stones);

// One device: the program on the headless backend, its connection and its friend's game. The
// picture file must be in the current folder.
class FriendPlayer {
 public:
  FriendPlayer(FriendGame::Role role, const std::string& address, Arrivals& arrivals,
               const platform::ConnectionLimits& limits = {});
  ~FriendPlayer();

  // One pass of the main loop, while the program runs.
  void Pass();
  void Press(ScreenPoint point);
  bool running() const { return running_; }

  FriendGame& game() { return *friend_game_; }
  const GameState& state() const { return program_.state(); }
  platform::HeadlessPlatform& platform() { return platform_; }
  std::vector<std::uint8_t> pixels();
  // The tones played, as (frequency, duration) pairs: when they play is each clock's own.
  std::vector<std::pair<double, int>> sounds() const;
  std::string invitations() const { return invitations_.str(); }
  // What this player's connection has brought so far.
  std::uint64_t own_arrivals() { return own_arrivals_.count(); }
  std::string notices() const { return notices_.str(); }

 private:
  platform::HeadlessPlatform platform_;
  Arrivals own_arrivals_;
  std::ostringstream console_;
  std::ostringstream errors_;
  std::ostringstream invitations_;
  std::ostringstream notices_;
  StreamConsole console_sink_{console_};
  StreamConsole errors_sink_{errors_};
  StreamConsole invitations_sink_{invitations_};
  StreamConsole notices_sink_{notices_};
  Program program_{platform_, console_sink_, errors_sink_};
  std::unique_ptr<platform::Connection> connection_;
  std::unique_ptr<FriendGame> friend_game_;
  bool running_ = true;
};

// Runs the players' passes until `done` holds; false when it does not within the bound.
bool PlayUntil(std::vector<FriendPlayer*> players, Arrivals& arrivals,
               const std::function<bool()>& done, double bound_seconds = kNetworkBoundSeconds);

}  // namespace tumbrix::testing
