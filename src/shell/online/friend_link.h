// The addresses of a friend's game: the page a game server serves (http:// or https://), the
// invite link made from it (the page with the room's code after "#room="), and the server's
// WebSocket endpoint beside the page. The same links serve the page and the desktop program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/connection.h"

namespace tumbrix {

// The longest address taken from a command line.
inline constexpr std::size_t kMaxAddressLength = 2048;

struct PageAddress {
  // https://, or http:// as typed for a server on the local network.
  bool secure = true;
  // As typed, an IPv6 address without its brackets.
  std::string host;
  std::uint16_t port = 443;
  bool port_typed = false;
  std::string path = "/";
  // The room's code, from "#room=" (or "?room=" in a link typed by hand); "" when none.
  std::string room;

  // The page itself: scheme, host, port where typed and path, without query or fragment.
  std::string PageUrl() const;
  std::string InviteLink(std::string_view room_code) const;
  // The endpoint "play" beside the page, as a browser resolves it: wss:// for https://, ws://
  // for http://.
  platform::WebSocketAddress Endpoint() const;
};

// The page address, or nothing with `problem` saying what is wrong (without echoing the text).
std::optional<PageAddress> ParsePageAddress(std::string_view text, std::string& problem);

}  // namespace tumbrix
