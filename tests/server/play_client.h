// A client of the game server for the tests, on Boost.Beast: it speaks the protocol over a real
// WebSocket, waits for each answer with a guard against a hang, and can misbehave on purpose.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "online/protocol.h"

namespace tumbrix::testing {

inline constexpr std::chrono::seconds kAnswerBound{20};

class PlayClient {
 public:
  // Connects to the endpoint on 127.0.0.1; `forwarded_for` goes in X-Forwarded-For when set.
  // `target` is the endpoint's path and query, as a proxy in front of several servers reads it.
  explicit PlayClient(unsigned short port, const std::string& forwarded_for = "",
                      const std::string& target = "/play");
  ~PlayClient();

  void Send(const online::ClientMessage& message) { SendText(online::Serialise(message)); }
  void SendText(const std::string& text);
  void SendBinary(const std::string& bytes);
  // Bytes on the connection itself, past the WebSocket's framing.
  void SendRaw(const std::string& bytes);
  // Cuts the connection without a word, as a network that goes away does.
  void Cut();

  // The next message, or nothing when the connection ends or nothing comes within the bound.
  std::optional<std::string> ReceiveText(std::chrono::milliseconds bound = kAnswerBound);
  // The next message read as the server's; fails the test when there is none.
  online::ServerMessage Receive();
  online::Welcome ExpectWelcome();
  online::RoomState ExpectState();
  online::Refusal ExpectRefusal();
  // States until one that meets the condition.
  online::RoomState WaitForState(const std::function<bool(const online::RoomState&)>& condition);
  // Waits for the server to end the connection; its close code, 0 when it just went.
  std::optional<int> WaitForClose();
  bool closed() const { return closed_; }

 private:
  void ReadNext();
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> stream_{io_};
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> arrived_;
  bool closed_ = false;
  int close_code_ = 0;
};

// Seat and room of one player, from the welcome.
struct SeatedClient {
  std::unique_ptr<PlayClient> client;
  online::Welcome welcome;
  online::RoomState last;
};

}  // namespace tumbrix::testing
