#include "server/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <list>
#include <sstream>
#include <string>

#include "online/json_text.h"
#include "server/static_files.h"
#include "server/workers.h"

namespace tumbrix::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kRequestHeaderLimit = 8192;
constexpr std::size_t kRequestBodyLimit = 1024;
// What a request's reading may hold: the head, the body and a little that came after them.
constexpr std::size_t kRequestBufferLimit = kRequestHeaderLimit + kRequestBodyLimit + 2048;
// Hand-overs taken at once before the worker turns to its other connections.
constexpr int kHandOversAtOnce = 64;
constexpr double kLongestSweepSeconds = 1.0;
// Bytes a waiting connection reads at once: a move fits, and no more is held while it waits.
constexpr std::size_t kReadPiece = 128;
// Connections over the limit that are told so at once; any more are just closed.
constexpr std::size_t kMostRefusedAtOnce = 256;
constexpr std::string_view kServerFullAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n"
    "Connection: close\r\n\r\nserver_full\n";

std::chrono::steady_clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

// An IPv4 client of a socket bound to "::" shows as an IPv4 address mapped into IPv6.
net::ip::address Plain(const net::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  }
  return address;
}

}  // namespace

struct WebServer::Shared {
  Shared(ServerSettings s, LogLine l, std::optional<WorkerLinks> worker)
      : settings(std::move(s)),
        log(std::move(l)),
        links(std::move(worker)),
        keys(settings.secret),
        lobby(settings, keys, log, links ? links->place : WorkerPlace()) {}
  ServerSettings settings;
  LogLine log;
  std::optional<WorkerLinks> links;
  SeatKeys keys;
  Lobby lobby;
  std::size_t connections = 0;
  std::size_t refused_connections = 0;
  std::uint64_t hand_overs = 0;
  // A restarted worker goes on from the counts its former self left.
  ServerCounts counted_before;

  ServerCounts OwnCounts() const {
    ServerCounts counts{lobby.Counts(), connections, hand_overs + counted_before.hand_overs};
    counts.lobby.games += counted_before.lobby.games;
    counts.lobby.moves += counted_before.lobby.moves;
    counts.lobby.refusals += counted_before.lobby.refusals;
    return counts;
  }
  // This worker's counts, or with workers all of theirs added up.
  ServerCounts Counts() const {
    if (!links || links->counts == nullptr) return OwnCounts();
    return links->counts->Sum(links->place.index(), OwnCounts());
  }
  void PublishCounts() {
    if (links && links->counts != nullptr)
      links->counts->Publish(links->place.index(), OwnCounts());
  }

  // The client's address: the connection's, or the forwarded one from a trusted proxy.
  std::string ClientAddress(const tcp::socket& socket,
                            const http::request<http::string_body>& request) {
    beast::error_code error;
    const tcp::endpoint remote = socket.remote_endpoint(error);
    if (error) return "unknown";
    std::string address = Plain(remote.address()).to_string();
    const auto& proxies = settings.trusted_proxies;
    if (std::find(proxies.begin(), proxies.end(), address) == proxies.end()) return address;
    const auto forwarded = request.find("X-Forwarded-For");
    if (forwarded == request.end()) return address;
    std::string_view value(forwarded->value().data(), forwarded->value().size());
    // The proxy appends the address it saw last; whatever comes before it the client wrote.
    const auto comma = value.rfind(',');
    if (comma != std::string_view::npos) value.remove_prefix(comma + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    const net::ip::address parsed = net::ip::make_address(std::string(value), error);
    return error ? address : Plain(parsed).to_string();
  }
};

namespace {

// Counts a connection for as long as its session lives.
class ConnectionCount {
 public:
  explicit ConnectionCount(std::shared_ptr<WebServer::Shared> shared) : shared_(std::move(shared)) {
    ++shared_->connections;
  }
  ConnectionCount(const ConnectionCount&) = delete;
  ConnectionCount& operator=(const ConnectionCount&) = delete;
  ~ConnectionCount() { --shared_->connections; }
  WebServer::Shared& shared() { return *shared_; }
  std::shared_ptr<WebServer::Shared> shared_pointer() const { return shared_; }

 private:
  std::shared_ptr<WebServer::Shared> shared_;
};

class PlaySession : public Peer, public std::enable_shared_from_this<PlaySession> {
 public:
  PlaySession(std::shared_ptr<WebServer::Shared> shared, tcp::socket socket, std::string address)
      : count_(std::move(shared)), stream_(std::move(socket)), address_(std::move(address)) {}

  ~PlaySession() override { Leave(); }

  void Start(http::request<http::string_body> request) {
    const ServerSettings& settings = count_.shared().settings;
    beast::get_lowest_layer(stream_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = Seconds(settings.handshake_seconds);
    timeout.idle_timeout = Seconds(settings.idle_seconds);
    timeout.keep_alive_pings = true;
    stream_.set_option(timeout);
    stream_.read_message_max(settings.max_message_bytes);
    stream_.text(true);
    tokens_ = settings.message_burst;
    last_refill_ = std::chrono::steady_clock::now();
    stream_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->count_.shared().lobby.Arrive(*self, std::chrono::steady_clock::now());
      self->arrived_ = true;
      self->Read();
    });
  }

  void Deliver(std::string text) override {
    if (closing_) return;
    if (queue_.size() >= count_.shared().settings.max_queued_messages) {
      // A client that does not read holds nothing of the server's: it is cut off.
      count_.shared().log("dropped " + address_ + ": too slow to read");
      closing_ = true;
      beast::error_code ignored;
      beast::get_lowest_layer(stream_).socket().close(ignored);
      return;
    }
    queue_.push_back(std::move(text));
    if (queue_.size() == 1) Write();
  }

  void Drop() override {
    if (closing_) return;
    closing_ = true;
    if (queue_.empty())
      net::post(stream_.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

  const std::string& address() const override { return address_; }

 private:
  // A connection waits for its next message nearly all the time: it asks for a little at a
  // time, so that what it holds while waiting is small, and takes a longer message in pieces.
  void Read() {
    stream_.async_read_some(
        buffer_, kReadPiece,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
  }

  void OnRead(beast::error_code error) {
    Lobby& lobby = count_.shared().lobby;
    if (error) {
      if (error == websocket::error::message_too_big) {
        lobby.NoteRefusal(*this, online::ErrorCode::TooLarge, "");
      } else if (error == beast::error::timeout) {
        count_.shared().log("dropped " + address_ + ": silent");
      } else if (error == websocket::condition::protocol_violation) {
        // A frame against the WebSocket rules: the stream has closed with its code already.
        lobby.NoteRefusal(*this, online::ErrorCode::BadMessage, "frame");
      }
      Leave();
      return;
    }
    if (!stream_.is_message_done()) return Read();
    const std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    buffer_.shrink_to_fit();
    if (closing_) return Read();
    if (!Allowance()) {
      lobby.Refuse(*this, online::ErrorCode::TooManyMessages, "");
      Drop();
      return Read();
    }
    if (!stream_.got_text()) {
      lobby.Refuse(*this, online::ErrorCode::BadMessage, "");
    } else {
      lobby.Receive(*this, text, std::chrono::steady_clock::now());
    }
    Read();
  }

  // One message's worth of the connection's allowance, refilled at the settings' rate.
  bool Allowance() {
    const ServerSettings& settings = count_.shared().settings;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - last_refill_).count();
    last_refill_ = now;
    tokens_ = std::min(settings.message_burst, tokens_ + elapsed * settings.messages_per_second);
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
  }

  void Write() {
    stream_.async_write(net::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          self->OnWrite(error);
                        });
  }

  void OnWrite(beast::error_code error) {
    if (error) {
      queue_.clear();
      closing_ = true;
      return;
    }
    queue_.pop_front();
    if (!queue_.empty()) return Write();
    if (closing_) Close();
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    stream_.async_close(websocket::close_code::normal,
                        [self = shared_from_this()](beast::error_code) {});
  }

  void Leave() {
    if (!arrived_ || left_) return;
    left_ = true;
    count_.shared().lobby.Depart(*this, std::chrono::steady_clock::now());
  }

  ConnectionCount count_;
  websocket::stream<beast::tcp_stream> stream_;
  std::string address_;
  beast::flat_buffer buffer_;
  // A list, which costs nothing while empty, as nearly every connection's is.
  std::list<std::string> queue_;
  double tokens_ = 0;
  std::chrono::steady_clock::time_point last_refill_;
  bool arrived_ = false;
  bool left_ = false;
  bool closing_ = false;
  bool closed_ = false;
};

// A connection over the limit: told so before its request is read, then let go once the client
// has closed its end, or after the handshake time, so that the answer is not lost to a reset.
class RefusedConnection : public std::enable_shared_from_this<RefusedConnection> {
 public:
  RefusedConnection(std::shared_ptr<WebServer::Shared> shared, tcp::socket socket)
      : shared_(std::move(shared)),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        patience_(Seconds(shared_->settings.handshake_seconds)) {
    ++shared_->refused_connections;
  }
  RefusedConnection(const RefusedConnection&) = delete;
  RefusedConnection& operator=(const RefusedConnection&) = delete;
  ~RefusedConnection() { --shared_->refused_connections; }

  void Start() {
    timer_.expires_after(patience_);
    timer_.async_wait([self = shared_from_this()](beast::error_code) {
      beast::error_code ignored;
      self->socket_.close(ignored);
    });
    net::async_write(socket_, net::buffer(kServerFullAnswer),
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       if (error) return self->End();
                       beast::error_code ignored;
                       self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
                       self->Drain();
                     });
  }

 private:
  void Drain() {
    socket_.async_read_some(net::buffer(discard_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (error) return self->End();
                              self->Drain();
                            });
  }
  void End() {
    timer_.cancel();
    beast::error_code ignored;
    socket_.close(ignored);
  }

  std::shared_ptr<WebServer::Shared> shared_;
  tcp::socket socket_;
  net::steady_timer timer_;
  std::chrono::steady_clock::duration patience_;
  std::array<char, 512> discard_{};
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // A connection handed over by another worker comes with the bytes that worker read of it.
  HttpSession(std::shared_ptr<WebServer::Shared> shared, tcp::socket socket,
              std::string_view handed_over = {})
      : count_(std::move(shared)), stream_(std::move(socket)), handed_over_(!handed_over.empty()) {
    buffer_.commit(net::buffer_copy(buffer_.prepare(handed_over.size()), net::buffer(handed_over)));
  }

  void Read() {
    parser_.emplace();
    parser_->header_limit(kRequestHeaderLimit);
    parser_->body_limit(kRequestBodyLimit);
    stream_.expires_after(Seconds(count_.shared().settings.handshake_seconds));
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
  }

 private:
  void OnRead(beast::error_code error) {
    if (error) {
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    http::request<http::string_body> request = parser_->release();
    WebServer::Shared& shared = count_.shared();
    const std::string_view target(request.target().data(), request.target().size());
    const std::string_view path = target.substr(0, target.find('?'));
    if (websocket::is_upgrade(request) && path == shared.settings.endpoint) {
      std::string address = shared.ClientAddress(stream_.socket(), request);
      if (shared.links && !handed_over_) {
        const WorkerPlace& place = shared.links->place;
        // The room's worker, or for a new room its creator's address's.
        const unsigned worker = place.WorkerOfRoom(WorkerPlace::RoomOfTarget(target))
                                    .value_or(place.WorkerOfAddress(AddressGroup(address)));
        if (worker != place.index()) return HandOver(worker, request);
      }
      std::make_shared<PlaySession>(count_.shared_pointer(), stream_.release_socket(),
                                    std::move(address))
          ->Start(std::move(request));
      return;
    }
    Answer(request, path);
  }

  // The connection goes to the worker of its room, with the request as read and whatever came
  // after it; this worker keeps nothing of it.
  void HandOver(unsigned worker, const http::request<http::string_body>& request) {
    WebServer::Shared& shared = count_.shared();
    std::ostringstream bytes;
    bytes << request;
    bytes << beast::buffers_to_string(buffer_.data());
    tcp::socket socket = stream_.release_socket();
    beast::error_code error;
    const int descriptor = socket.release(error);
    if (error) return;
    std::string why;
    if (SendConnection(shared.links->sending[worker], descriptor, bytes.str(), why)) {
      ++shared.hand_overs;
      if (shared.links->counts != nullptr) {
        shared.links->counts->PublishHandOvers(
            shared.links->place.index(), shared.hand_overs + shared.counted_before.hand_overs);
      }
    } else {
      shared.log("refused a hand-over to worker " + std::to_string(worker) + ": " + why);
    }
    ::close(descriptor);
  }

  void Answer(const http::request<http::string_body>& request, std::string_view path) {
    WebServer::Shared& shared = count_.shared();
    auto response = std::make_shared<http::response<http::string_body>>();
    response->version(request.version());
    response->keep_alive(request.keep_alive());
    response->set(http::field::server, "tumbrix-server");
    response->set("X-Content-Type-Options", "nosniff");
    response->set(http::field::cache_control, "no-cache");
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      response->result(http::status::method_not_allowed);
      response->set(http::field::allow, "GET, HEAD");
    } else if (path == shared.settings.status_path) {
      const ServerCounts all = shared.Counts();
      const LobbyCounts& counts = all.lobby;
      response->result(http::status::ok);
      response->set(http::field::content_type, "application/json");
      response->body() = online::JsonWriter()
                             .Add("rooms", static_cast<std::int64_t>(counts.rooms))
                             .Add("seats_here", static_cast<std::int64_t>(counts.seats_here))
                             .Add("seats_away", static_cast<std::int64_t>(counts.seats_away))
                             .Add("games", static_cast<std::int64_t>(counts.games))
                             .Add("moves", static_cast<std::int64_t>(counts.moves))
                             .Add("refusals", static_cast<std::int64_t>(counts.refusals))
                             .Add("connections", static_cast<std::int64_t>(all.connections))
                             .Add("hand_overs", static_cast<std::int64_t>(all.hand_overs))
                             .Finish();
    } else if (std::optional<StaticFile> file = ReadStaticFile(shared.settings.web_folder, path)) {
      response->result(http::status::ok);
      response->set(http::field::content_type,
                    beast::string_view(file->content_type.data(), file->content_type.size()));
      response->body() = std::move(file->body);
    } else {
      response->result(http::status::not_found);
      response->set(http::field::content_type, "text/plain; charset=utf-8");
      response->body() = "Not found\n";
    }
    response->prepare_payload();
    if (request.method() == http::verb::head) response->body().clear();
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                        if (error || !response->keep_alive()) {
                          beast::error_code ignored;
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          return;
                        }
                        self->Read();
                      });
  }

  ConnectionCount count_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{kRequestBufferLimit};
  std::optional<http::request_parser<http::string_body>> parser_;
  // Handed over already: it stays on this worker whatever it asks for.
  bool handed_over_ = false;
};

}  // namespace

namespace {

bool OpenAcceptor(tcp::acceptor& acceptor, const ServerSettings& settings, const LogLine& log) {
  beast::error_code error;
  const net::ip::address address = net::ip::make_address(settings.address, error);
  if (error) {
    log("bad address " + settings.address);
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(settings.port));
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) {
    log("cannot listen on " + settings.address + ':' + std::to_string(settings.port) + ": " +
        error.message());
    return false;
  }
  return true;
}

tcp ProtocolOf(const ServerSettings& settings) {
  beast::error_code error;
  return net::ip::make_address(settings.address, error).is_v6() ? tcp::v6() : tcp::v4();
}

}  // namespace

std::optional<int> OpenListener(const ServerSettings& settings, const LogLine& log) {
  // An io_context of its own, gone before the workers are forked: they each make theirs.
  net::io_context io;
  tcp::acceptor acceptor(io);
  if (!OpenAcceptor(acceptor, settings, log)) return std::nullopt;
  beast::error_code error;
  const int descriptor = acceptor.release(error);
  if (error) return std::nullopt;
  return descriptor;
}

unsigned short PortOfListener(int listener) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

WebServer::WebServer(ServerSettings settings, LogLine log, std::optional<WorkerLinks> links)
    : shared_(std::make_shared<Shared>(std::move(settings), std::move(log), std::move(links))) {}

bool WebServer::Listen() {
  if (!shared_->links) return OpenAcceptor(acceptor_, shared_->settings, shared_->log);
  const WorkerLinks& links = *shared_->links;
  beast::error_code error;
  acceptor_.assign(ProtocolOf(shared_->settings), links.listener, error);
  if (!error) hand_overs_.assign(links.receiving, error);
  if (error) {
    shared_->log("cannot take the shared socket: " + error.message());
    return false;
  }
  if (links.counts != nullptr) {
    shared_->counted_before = links.counts->Of(links.place.index());
  }
  return true;
}

unsigned short WebServer::port() const { return acceptor_.local_endpoint().port(); }

void WebServer::Accept() {
  acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (!error) {
      if (shared_->connections >= shared_->settings.max_connections) {
        shared_->log("refused a connection: server_full");
        if (shared_->refused_connections < kMostRefusedAtOnce) {
          std::make_shared<RefusedConnection>(shared_, std::move(socket))->Start();
        }
      } else {
        std::make_shared<HttpSession>(shared_, std::move(socket))->Read();
      }
    }
    if (acceptor_.is_open()) Accept();
  });
}

void WebServer::ReceiveHandOvers() {
  hand_overs_.async_wait(net::posix::descriptor_base::wait_read, [this](beast::error_code error) {
    if (error) return;
    for (int i = 0; i < kHandOversAtOnce; ++i) {
      std::string bytes;
      int socket = -1;
      std::string why;
      const Received got = ReceiveConnection(hand_overs_.native_handle(), bytes, socket, why);
      if (got == Received::Nothing) break;
      if (got == Received::Fault) {
        shared_->log("refused a hand-over: " + why);
        continue;
      }
      Adopt(socket, std::move(bytes));
    }
    ReceiveHandOvers();
  });
}

void WebServer::Adopt(int descriptor, std::string bytes) {
  tcp::socket socket(io_);
  beast::error_code error;
  socket.assign(ProtocolOf(shared_->settings), descriptor, error);
  if (error) {
    ::close(descriptor);
    return;
  }
  if (shared_->connections >= shared_->settings.max_connections) {
    shared_->log("refused a connection: server_full");
    if (shared_->refused_connections < kMostRefusedAtOnce) {
      std::make_shared<RefusedConnection>(shared_, std::move(socket))->Start();
    }
    return;
  }
  std::make_shared<HttpSession>(shared_, std::move(socket), bytes)->Read();
}

void WebServer::ScheduleSweep() {
  const ServerSettings& s = shared_->settings;
  const double shortest =
      std::min({s.seat_grace_seconds, s.empty_room_seconds, s.lobby_seconds, s.idle_room_seconds});
  sweep_timer_.expires_after(Seconds(std::min(kLongestSweepSeconds, shortest / 4)));
  sweep_timer_.async_wait([this](beast::error_code error) {
    if (error) return;
    shared_->lobby.Sweep(std::chrono::steady_clock::now());
    shared_->PublishCounts();
    ScheduleSweep();
  });
}

void WebServer::Run() {
  signals_.add(SIGTERM);
  signals_.add(SIGINT);
  signals_.async_wait([this](beast::error_code, int) {
    shared_->log("stopping");
    io_.stop();
  });
  Accept();
  ScheduleSweep();
  if (shared_->links) {
    shared_->PublishCounts();
    ReceiveHandOvers();
  }
  io_.run();
}

}  // namespace tumbrix::server
