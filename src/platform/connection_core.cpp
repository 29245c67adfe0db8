#include "platform/connection_core.h"

#include <algorithm>
#include <utility>

namespace tumbrix::platform {

SteadyClock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

std::string GivenUpWhy(const std::string& last_why) {
  return "the server stayed out of reach: " + last_why;
}

EventQueue::EventQueue(std::size_t max_unread_messages, std::function<void()> on_arrival)
    : max_unread_messages_(max_unread_messages), on_arrival_(std::move(on_arrival)) {}

void EventQueue::Push(ConnectionEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::lock_guard callback_lock(callback_mutex_);
  if (on_arrival_) on_arrival_();
}

bool EventQueue::PushMessage(std::string text) {
  {
    std::lock_guard lock(mutex_);
    if (events_.size() >= max_unread_messages_) return false;
  }
  Push({ConnectionEvent::Kind::kMessage, std::move(text)});
  return true;
}

std::optional<ConnectionEvent> EventQueue::Pop() {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return std::nullopt;
  ConnectionEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void EventQueue::StopCalling() {
  std::lock_guard callback_lock(callback_mutex_);
  on_arrival_ = nullptr;
}

RetryPlan::RetryPlan(const ConnectionLimits& limits)
    : limits_(limits),
      reached_at_(SteadyClock::now()),
      retry_seconds_(limits.first_retry_seconds) {}

void RetryPlan::Up() { retry_seconds_ = limits_.first_retry_seconds; }

std::optional<SteadyClock::duration> RetryPlan::Lost(bool was_up) {
  const SteadyClock::time_point now = SteadyClock::now();
  if (was_up) reached_at_ = now;
  if (now - reached_at_ >= Seconds(limits_.give_up_seconds)) return std::nullopt;
  const SteadyClock::duration wait = Seconds(retry_seconds_);
  retry_seconds_ = std::min(retry_seconds_ * 2, limits_.longest_retry_seconds);
  return wait;
}

void EndSignal::Set() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  signal_.notify_all();
}

bool EndSignal::WaitFor(double seconds) {
  std::unique_lock lock(mutex_);
  return signal_.wait_for(lock, Seconds(seconds), [this] { return ended_; });
}

}  // namespace tumbrix::platform
