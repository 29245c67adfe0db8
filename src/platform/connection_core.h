// Platform-internal: what every transport of the connection does alike. The events the game
// takes, the wait before another try and the giving up, and the end of the connection's thread
// that its owner waits for a bounded time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/connection.h"

namespace tumbrix::platform {

using SteadyClock = std::chrono::steady_clock;

SteadyClock::duration Seconds(double seconds);

// Why a connection is given up on, from why its last try failed.
std::string GivenUpWhy(const std::string& last_why);

// What the owner allows beyond `closing_seconds` for the thread to end, before leaving it to end
// by itself.
inline constexpr double kThreadEndAllowanceSeconds = 0.2;

// The events, queued on the connection's thread and taken by the game, under a lock held for no
// longer than a queue operation.
class EventQueue {
 public:
  EventQueue(std::size_t max_unread_messages, std::function<void()> on_arrival);
  void Push(ConnectionEvent event);
  // A message from the server; false, with nothing queued, when the game has left too many
  // unread.
  bool PushMessage(std::string text);
  std::optional<ConnectionEvent> Pop();
  // `on_arrival` is called no more; returns once a call under way has returned.
  void StopCalling();

 private:
  std::size_t max_unread_messages_;
  std::mutex mutex_;
  std::deque<ConnectionEvent> events_;
  std::mutex callback_mutex_;
  std::function<void()> on_arrival_;
};

// When a lost connection is tried again: the wait doubles from the first to the longest, anew
// after each connection that came up; out of reach for too long since the last one up (or the
// start), no more.
class RetryPlan {
 public:
  explicit RetryPlan(const ConnectionLimits& limits);
  // A WebSocket came up.
  void Up();
  // A WebSocket went, or could not be made: the wait before the next try, or none when it is
  // time to give up.
  std::optional<SteadyClock::duration> Lost(bool was_up);

 private:
  const ConnectionLimits limits_;
  SteadyClock::time_point reached_at_;
  double retry_seconds_;
};

// The thread's end, which the owner waits for at most a given time.
class EndSignal {
 public:
  void Set();
  bool WaitFor(double seconds);

 private:
  std::mutex mutex_;
  std::condition_variable signal_;
  bool ended_ = false;
};

// The game's side of a connection whose `Core` runs on a thread of its own: `Core` is made from
// the address, the limits and `on_arrival`, runs in Run(), and takes the game's calls.
template <typename Core>
class ThreadedConnection final : public Connection {
 public:
  ThreadedConnection(const WebSocketAddress& address, const ConnectionLimits& limits,
                     std::function<void()> on_arrival)
      : core_(std::make_shared<Core>(address, limits, std::move(on_arrival))),
        closing_seconds_(limits.closing_seconds) {
    thread_ = std::thread([core = core_] { core->Run(); });
  }

  ~ThreadedConnection() override {
    core_->Close();
    // A name lookup or a handshake may not be cut short: a thread still in one is left to end
    // by itself.
    if (core_->WaitForEnd(closing_seconds_ + kThreadEndAllowanceSeconds)) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

  void Send(std::string text) override { core_->Send(std::move(text)); }
  std::optional<ConnectionEvent> Poll() override { return core_->Poll(); }
  void Close() override { core_->Close(); }
  void Retarget(std::string target) override { core_->Retarget(std::move(target)); }

 private:
  std::shared_ptr<Core> core_;
  double closing_seconds_;
  std::thread thread_;
};

}  // namespace tumbrix::platform
