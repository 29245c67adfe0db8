// A connection to the game server for playing a friend: one WebSocket, kept up on a thread of
// its own inside the platform. The game never waits for it: it hands messages over, and polls
// what has arrived at its own waits and reads. A dropped connection is made again by itself,
// each new one reported, until the server has stayed out of reach for too long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tumbrix::platform {

struct WebSocketAddress {
  // wss:// with the server's certificate checked against the system's trust store, or ws://.
  bool secure = true;
  // A name or an address; an IPv6 address without its brackets.
  std::string host;
  std::uint16_t port = 443;
  std::string target = "/";
};

struct ConnectionEvent {
  enum class Kind {
    kOpened,   // a WebSocket is up: nothing said on an earlier one is known to the server
    kMessage,  // one text message from the server, in `text`
    kLost,     // the WebSocket went, or could not be made (why in `text`); another is tried
    kFailed,   // the server stayed out of reach for too long (why in `text`); nothing more comes
  };
  Kind kind = Kind::kMessage;
  std::string text;
};

struct ConnectionLimits {
  std::size_t max_message_bytes = 64 * 1024;
  // Arrivals the game has not taken yet; beyond them the connection is made again, which
  // brings the whole state anew.
  std::size_t max_unread_messages = 1024;
  std::size_t max_unsent_messages = 64;
  // The name lookup, the TCP connection and the TLS and WebSocket handshakes, together.
  double connect_seconds = 10;
  // With nothing from the server this long, a ping goes out; with nothing again, it is dropped.
  double idle_seconds = 30;
  double first_retry_seconds = 0.2;
  double longest_retry_seconds = 3;
  // Out of reach this long since the last connection that was up: kFailed.
  double give_up_seconds = 180;
  // What the end of the connection may take to say goodbye before it is cut.
  double closing_seconds = 0.5;
};

class Connection {
 public:
  // Ends it within `closing_seconds`, without ever holding the caller longer.
  virtual ~Connection() = default;
  // Sends one text message on the WebSocket that is up; with none up it is dropped.
  virtual void Send(std::string text) = 0;
  // The oldest event not yet taken; never waits.
  virtual std::optional<ConnectionEvent> Poll() = 0;
  // Sends what is queued, closes the WebSocket and tries no more; returns at once.
  virtual void Close() = 0;
  // The path and query of the WebSockets made from now on.
  virtual void Retarget(std::string target) = 0;
};

// Starts connecting and returns at once. `on_arrival`, when given, is called on the
// connection's own thread after each event is queued, until the connection is closed.
std::unique_ptr<Connection> OpenWebSocket(const WebSocketAddress& address,
                                          const ConnectionLimits& limits = {},
                                          std::function<void()> on_arrival = {});

}  // namespace tumbrix::platform
