// The server's secrets at work: room codes and seeds from the operating system's random source,
// and the keyed hashes that make a seat's token and a record's proof. A restarted server, or
// another one with the same secret, checks them without having stored them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "online/protocol.h"

namespace tumbrix::server {

// 32 hex digits, the first ones the prefix's (a few at most), the rest random.
std::string RandomRoomCode(std::string_view prefix = "");
std::uint64_t RandomSeed();
std::string RandomSecret();

class SeatKeys {
 public:
  explicit SeatKeys(std::string secret) : secret_(std::move(secret)) {}

  std::string Token(std::string_view room, online::Seat seat) const;
  std::string Proof(std::string_view room, const online::GameRecord& record) const;
  // Compared in constant time.
  bool TokenMatches(std::string_view room, online::Seat seat, std::string_view token) const;
  bool ProofMatches(std::string_view room, const online::GameRecord& record) const;

 private:
  std::string KeyedHash(std::string_view text) const;
  std::string secret_;
};

}  // namespace tumbrix::server
