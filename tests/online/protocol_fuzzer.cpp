// The protocol's readers under libFuzzer: any bytes are read without a fault, and whatever they
// accept is written back to a text they read again to the same message.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "online/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tumbrix::online;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto client = ParseClientMessage(text);
  if (const auto* message = std::get_if<ClientMessage>(&client)) {
    const std::string written = Serialise(*message);
    const auto again = ParseClientMessage(written);
    if (!std::holds_alternative<ClientMessage>(again) ||
        Serialise(std::get<ClientMessage>(again)) != written) {
      std::abort();
    }
  }
  if (const std::optional<ServerMessage> server = ParseServerMessage(text)) {
    const std::string written = Serialise(*server);
    const std::optional<ServerMessage> again = ParseServerMessage(written);
    if (!again || Serialise(*again) != written) std::abort();
  }
  return 0;
}
