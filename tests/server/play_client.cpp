#include "server/play_client.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

namespace tumbrix::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

PlayClient::PlayClient(unsigned short port, const std::string& forwarded_for,
                       const std::string& target) {
  const net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
  beast::get_lowest_layer(stream_).connect(endpoint);
  if (!forwarded_for.empty()) {
    stream_.set_option(
        websocket::stream_base::decorator([forwarded_for](websocket::request_type& request) {
          request.set("X-Forwarded-For", "203.0.113.9, " + forwarded_for);
        }));
  }
  // A server that never answers the handshake fails the test rather than hangs it.
  std::optional<beast::error_code> handshake;
  stream_.async_handshake("127.0.0.1:" + std::to_string(port), target,
                          [&handshake](beast::error_code error) { handshake = error; });
  io_.run_for(kAnswerBound);
  io_.restart();
  if (!handshake || *handshake) {
    ADD_FAILURE() << "no handshake from the server"
                  << (handshake ? ": " + handshake->message() : std::string());
    closed_ = true;
    return;
  }
  stream_.text(true);
  ReadNext();
}

PlayClient::~PlayClient() {
  beast::error_code ignored;
  beast::get_lowest_layer(stream_).socket().close(ignored);
}

void PlayClient::ReadNext() {
  stream_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
    if (error) {
      closed_ = true;
      close_code_ = stream_.reason().code;
      return;
    }
    arrived_.push_back(beast::buffers_to_string(buffer_.data()));
    buffer_.consume(buffer_.size());
    ReadNext();
  });
}

void PlayClient::SendText(const std::string& text) {
  stream_.text(true);
  bool done = false;
  stream_.async_write(net::buffer(text), [&done](beast::error_code, std::size_t) { done = true; });
  const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    io_.restart();
    io_.run_one_for(kAnswerBound);
  }
}

void PlayClient::SendBinary(const std::string& bytes) {
  stream_.binary(true);
  bool done = false;
  stream_.async_write(net::buffer(bytes), [&done](beast::error_code, std::size_t) { done = true; });
  while (!done) {
    io_.restart();
    if (io_.run_one_for(kAnswerBound) == 0) break;
  }
  stream_.text(true);
}

void PlayClient::SendRaw(const std::string& bytes) {
  beast::error_code ignored;
  net::write(beast::get_lowest_layer(stream_).socket(), net::buffer(bytes), ignored);
}

void PlayClient::Cut() {
  beast::error_code ignored;
  beast::get_lowest_layer(stream_).socket().close(ignored);
  io_.restart();
  io_.poll();
}

std::optional<std::string> PlayClient::ReceiveText(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (arrived_.empty() && !closed_) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    io_.restart();
    io_.run_one_for(deadline - now);
  }
  if (arrived_.empty()) return std::nullopt;
  std::string text = std::move(arrived_.front());
  arrived_.pop_front();
  return text;
}

online::ServerMessage PlayClient::Receive() {
  const std::optional<std::string> text = ReceiveText();
  if (!text) {
    ADD_FAILURE() << "no message from the server";
    return online::Refusal{online::ErrorCode::BadMessage, "nothing came"};
  }
  const std::optional<online::ServerMessage> message = online::ParseServerMessage(*text);
  if (!message) {
    ADD_FAILURE() << "not a server message: " << *text;
    return online::Refusal{online::ErrorCode::BadMessage, "unreadable"};
  }
  return *message;
}

online::Welcome PlayClient::ExpectWelcome() {
  const online::ServerMessage message = Receive();
  if (const auto* welcome = std::get_if<online::Welcome>(&message)) return *welcome;
  ADD_FAILURE() << "expected a welcome, got " << online::Serialise(message);
  return {};
}

online::RoomState PlayClient::ExpectState() {
  const online::ServerMessage message = Receive();
  if (const auto* state = std::get_if<online::RoomState>(&message)) return *state;
  ADD_FAILURE() << "expected a state, got " << online::Serialise(message);
  return {};
}

online::Refusal PlayClient::ExpectRefusal() {
  const online::ServerMessage message = Receive();
  if (const auto* refusal = std::get_if<online::Refusal>(&message)) return *refusal;
  ADD_FAILURE() << "expected an error, got " << online::Serialise(message);
  return {online::ErrorCode::RoomEnded, "none"};
}

online::RoomState PlayClient::WaitForState(
    const std::function<bool(const online::RoomState&)>& condition) {
  while (true) {
    const std::optional<std::string> text = ReceiveText();
    if (!text) {
      ADD_FAILURE() << "the awaited state never came";
      return {};
    }
    const std::optional<online::ServerMessage> message = online::ParseServerMessage(*text);
    if (!message) {
      ADD_FAILURE() << "not a server message: " << *text;
      return {};
    }
    if (const auto* state = std::get_if<online::RoomState>(&*message)) {
      if (condition(*state)) return *state;
    }
  }
}

std::optional<int> PlayClient::WaitForClose() {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
  while (!closed_ && std::chrono::steady_clock::now() < deadline) {
    arrived_.clear();
    io_.restart();
    io_.run_one_for(kAnswerBound);
  }
  if (!closed_) return std::nullopt;
  return close_code_;
}

}  // namespace tumbrix::testing
