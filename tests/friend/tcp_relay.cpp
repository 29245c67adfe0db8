#include "friend/tcp_relay.h"

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace tumbrix::testing {

namespace net = boost::asio;
using tcp = net::ip::tcp;

struct TcpRelay::Pair {
  explicit Pair(net::io_context& io) : client(io), server(io) {}
  void Cut() {
    boost::system::error_code ignored;
    client.close(ignored);
    server.close(ignored);
  }
  tcp::socket client;
  tcp::socket server;
  std::array<char, 16384> to_server{};
  std::array<char, 16384> to_client{};
};

TcpRelay::TcpRelay(unsigned short server_port)
    : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)),
      server_port_(server_port) {
  port_ = acceptor_.local_endpoint().port();
  Accept();
  thread_ = std::thread([this] { io_.run(); });
}

TcpRelay::~TcpRelay() {
  // The connections still open go with the handlers that hold them.
  io_.stop();
  thread_.join();
}

void TcpRelay::Accept() {
  auto pair = std::make_shared<Pair>(io_);
  acceptor_.async_accept(pair->client, [this, pair](const boost::system::error_code& error) {
    if (error) return;
    if (refusing_) {
      pair->Cut();
      return Accept();
    }
    pairs_.push_back(pair);
    const tcp::endpoint server(net::ip::make_address("127.0.0.1"), server_port_.load());
    pair->server.async_connect(server, [this, pair](const boost::system::error_code& failure) {
      if (failure) return pair->Cut();
      Pump(pair, false);
      Pump(pair, true);
    });
    Accept();
  });
}

void TcpRelay::Pump(std::shared_ptr<Pair> pair, bool from_server) {
  tcp::socket& source = from_server ? pair->server : pair->client;
  auto& buffer = from_server ? pair->to_client : pair->to_server;
  source.async_read_some(
      net::buffer(buffer),
      [this, pair, from_server](const boost::system::error_code& error, std::size_t size) {
        if (error) return pair->Cut();
        std::atomic<bool>& cut = from_server ? cut_at_answer_ : cut_at_request_;
        if (cut.exchange(false)) return CutEveryPair();
        tcp::socket& sink = from_server ? pair->client : pair->server;
        auto& data = from_server ? pair->to_client : pair->to_server;
        net::async_write(
            sink, net::buffer(data.data(), size),
            [this, pair, from_server](const boost::system::error_code& failure, std::size_t) {
              if (failure) return pair->Cut();
              Pump(pair, from_server);
            });
      });
}

void TcpRelay::CutNow(bool refusing) {
  refusing_ = refusing;
  if (refusing) net::post(io_, [this] { CutEveryPair(); });
}

void TcpRelay::CutEveryPair() {
  for (const std::weak_ptr<Pair>& held : pairs_) {
    if (const std::shared_ptr<Pair> pair = held.lock()) {
      pair->Cut();
      ++cuts_;
    }
  }
  pairs_.clear();
}

}  // namespace tumbrix::testing
