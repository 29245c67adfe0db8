// A relay on loopback between the game's clients and the server, standing for the network
// between them: it passes bytes both ways unchanged until a test cuts it, as a Wi-Fi that goes
// away does, and it can be pointed at another server, as a proxy is after a restart.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tumbrix::testing {

class TcpRelay {
 public:
  explicit TcpRelay(unsigned short server_port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  unsigned short port() const { return port_; }
  // New connections go to this port from now on.
  void PointAt(unsigned short server_port) { server_port_ = server_port; }
  // The next bytes from the server are not passed on: every connection is cut there, so that
  // what the client sent arrived and the answer is lost.
  void CutAtNextAnswer() { cut_at_answer_ = true; }
  // The next bytes from a client are not passed on: every connection is cut there, so that
  // what the client sent is lost on the way.
  void CutAtNextRequest() { cut_at_request_ = true; }
  // Every connection cut now; while `refusing`, new ones are cut as they come, as a network
  // that stays away.
  void CutNow(bool refusing);
  // Connections cut so far.
  int cuts() const { return cuts_; }

 private:
  struct Pair;
  void Accept();
  void Pump(std::shared_ptr<Pair> pair, bool from_server);
  void CutEveryPair();

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<unsigned short> server_port_;
  std::atomic<bool> cut_at_answer_{false};
  std::atomic<bool> cut_at_request_{false};
  std::atomic<bool> refusing_{false};
  std::atomic<int> cuts_{0};
  std::vector<std::weak_ptr<Pair>> pairs_;
  std::thread thread_;
};

}  // namespace tumbrix::testing
