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
  // The room's code, from "#room=" (or "?room=" in a link typed by hand); "" when none.
  std::string room;
  // The address as typed, its scheme in small letters.
  std::string typed;

  std::string InviteLink(std::string_view room_code) const;
  // The WebSocket endpoint of the server that serves the page (wss:// for https://, ws:// for
  // http://), with the room's code where there is one, so that a proxy can route it.
  platform::WebSocketAddress Endpoint(std::string_view room_code = "") const;
};

// The page address, or nothing with `problem` saying what is wrong (without echoing the text).
std::optional<PageAddress> ParsePageAddress(std::string_view text, std::string& problem);

}  // namespace tumbrix
