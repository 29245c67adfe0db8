#include "server/seat_keys.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace tumbrix::server {

namespace {

template <std::size_t N>
std::array<unsigned char, N> RandomBytes() {
  std::array<unsigned char, N> bytes{};
  std::size_t filled = 0;
  while (filled < N) {
    const ssize_t got = getrandom(bytes.data() + filled, N - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("the random source failed");
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

template <typename Bytes>
std::string Hex(const Bytes& bytes, std::size_t length) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

bool SameInConstantTime(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string RandomRoomCode(std::string_view prefix) {
  const auto bytes = RandomBytes<online::kRoomCodeLength / 2>();
  std::string code = Hex(bytes, bytes.size());
  code.replace(0, prefix.size(), prefix);
  return code;
}

std::uint64_t RandomSeed() {
  const auto bytes = RandomBytes<8>();
  std::uint64_t seed = 0;
  for (const unsigned char b : bytes) seed = seed << 8 | b;
  return seed % online::kSeedLimit;
}

std::string RandomSecret() {
  const auto bytes = RandomBytes<32>();
  return Hex(bytes, bytes.size());
}

std::string SeatKeys::KeyedHash(std::string_view text) const {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data(), &length);
  return Hex(digest, length);
}

std::string SeatKeys::Token(std::string_view room, online::Seat seat) const {
  std::string text = "tumbrix-seat-1|";
  text += room;
  text += '|';
  text += std::to_string(online::SeatNumber(seat));
  return KeyedHash(text);
}

std::string SeatKeys::Proof(std::string_view room, const online::GameRecord& record) const {
  return KeyedHash(online::RecordProofText(room, record));
}

bool SeatKeys::TokenMatches(std::string_view room, online::Seat seat,
                            std::string_view token) const {
  return SameInConstantTime(Token(room, seat), token);
}

bool SeatKeys::ProofMatches(std::string_view room, const online::GameRecord& record) const {
  return SameInConstantTime(Proof(room, record), record.proof);
}

}  // namespace tumbrix::server
