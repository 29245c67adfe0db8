// One port: the web folder as static files, the status answer and the WebSocket endpoint,
// on Boost.Beast over Boost.Asio, on one thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <memory>

#include "server/lobby.h"
#include "server/seat_keys.h"
#include "server/settings.h"

namespace tumbrix::server {

class WebServer {
 public:
  WebServer(ServerSettings settings, LogLine log);
  // Listens; false (with a log line) when the address cannot be had.
  bool Listen();
  unsigned short port() const;
  // Serves until SIGTERM or SIGINT.
  void Run();

  // What the sessions share.
  struct Shared;

 private:
  void Accept();
  void ScheduleSweep();

  std::shared_ptr<Shared> shared_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  boost::asio::steady_timer sweep_timer_{io_};
  boost::asio::signal_set signals_{io_};
};

}  // namespace tumbrix::server
