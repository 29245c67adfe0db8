// One port: the web folder as static files, the status answer and the WebSocket endpoint,
// on Boost.Beast over Boost.Asio, on one thread. With workers, it is one of them: it accepts on
// the socket they share, and hands a connection for another worker's room over to it.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "server/lobby.h"
#include "server/seat_keys.h"
#include "server/settings.h"
#include "server/worker_place.h"

namespace tumbrix::server {

class SharedCounts;

// What joins a worker to the others.
struct WorkerLinks {
  WorkerPlace place;
  // The listening socket they all accept on.
  int listener = -1;
  // This worker's end of its hand-over channel, and every worker's end to send to.
  int receiving = -1;
  std::vector<int> sending;
  SharedCounts* counts = nullptr;
};

// Opens the listening socket that workers share: its descriptor, or nothing (with a log line).
std::optional<int> OpenListener(const ServerSettings& settings, const LogLine& log);
unsigned short PortOfListener(int listener);

class WebServer {
 public:
  WebServer(ServerSettings settings, LogLine log, std::optional<WorkerLinks> links = {});
  // Listens (or, as a worker, takes the shared socket); false (with a log line) when the
  // address cannot be had.
  bool Listen();
  unsigned short port() const;
  // Serves until SIGTERM or SIGINT.
  void Run();

  // What the sessions share.
  struct Shared;

 private:
  void Accept();
  void ScheduleSweep();
  void ReceiveHandOvers();
  void Adopt(int socket, std::string bytes);

  std::shared_ptr<Shared> shared_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  boost::asio::steady_timer sweep_timer_{io_};
  boost::asio::signal_set signals_{io_};
  boost::asio::posix::stream_descriptor hand_overs_{io_};
};

}  // namespace tumbrix::server
