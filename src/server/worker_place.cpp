#include "server/worker_place.h"

#include <cstdint>
#include <string>

namespace tumbrix::server {

namespace {

std::optional<unsigned> HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<unsigned>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<unsigned>(digit - 'a' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<unsigned> WorkerPlace::WorkerOfRoom(std::string_view code) const {
  if (code.size() <= digit_at_) return std::nullopt;
  const std::optional<unsigned> digit = HexValue(code[digit_at_]);
  if (!digit) return std::nullopt;
  return *digit % count_;
}

unsigned WorkerPlace::WorkerOfAddress(std::string_view address_group) const {
  // FNV-1a: the same in every worker, unlike a hash seeded at start.
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : address_group) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return static_cast<unsigned>(hash % count_);
}

bool WorkerPlace::HoldsRoom(std::string_view code) const {
  return count_ == 1 || WorkerOfRoom(code) == index_;
}

bool WorkerPlace::HomesAddress(std::string_view address_group) const {
  return count_ == 1 || WorkerOfAddress(address_group) == index_;
}

std::string_view WorkerPlace::RoomOfTarget(std::string_view target) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (pair.substr(0, 5) == "room=") return pair.substr(5);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

std::size_t WorkerShare(std::size_t limit, unsigned workers) {
  return (limit + workers - 1) / workers;
}

ServerSettings WorkerSettings(const ServerSettings& settings, unsigned index) {
  ServerSettings worker = settings;
  if (settings.workers > 1) {
    worker.room_prefix += "0123456789abcdef"[index];
    worker.max_rooms = WorkerShare(settings.max_rooms, settings.workers);
    worker.max_connections = WorkerShare(settings.max_connections, settings.workers);
  }
  return worker;
}

}  // namespace tumbrix::server
