// Where rooms and clients belong among the worker processes of one server: a room on the
// worker its code's digit after the room prefix names, a new room on the worker of its
// creator's address.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "server/settings.h"

namespace tumbrix::server {

// Where rooms and clients belong among the workers of one server.
class WorkerPlace {
 public:
  // One worker that holds everything.
  WorkerPlace() = default;
  WorkerPlace(unsigned index, unsigned count, std::size_t digit_at)
      : index_(index), count_(count), digit_at_(digit_at) {}

  unsigned index() const { return index_; }
  unsigned count() const { return count_; }
  // The worker of a room: the hex digit after the prefix, modulo the workers (a digit that
  // names no worker goes to one that is); nothing when the code has no hex digit there.
  std::optional<unsigned> WorkerOfRoom(std::string_view code) const;
  // The worker that makes the rooms of a client's address group, so that one worker counts
  // them all.
  unsigned WorkerOfAddress(std::string_view address_group) const;
  bool HoldsRoom(std::string_view code) const;
  bool HomesAddress(std::string_view address_group) const;
  // The room the endpoint's target names in its query ("room=CODE"), if any.
  static std::string_view RoomOfTarget(std::string_view target);

 private:
  unsigned index_ = 0;
  unsigned count_ = 1;
  std::size_t digit_at_ = 0;
};

// One worker's settings: its digit after the prefix, and its share of the rooms and
// connections.
ServerSettings WorkerSettings(const ServerSettings& settings, unsigned index);
// The share of a limit that each of `workers` holds.
std::size_t WorkerShare(std::size_t limit, unsigned workers);

}  // namespace tumbrix::server
