// The connection on Boost.Beast over Boost.Asio, with OpenSSL for wss://. Everything runs on
// one thread of the connection's own: the game's calls only queue work for it and take what it
// has queued, under a lock held for no longer than a queue operation.
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>
#include <type_traits>

#include "platform/connection.h"
#include "platform/connection_core.h"
#include "platform/trust_store.h"

namespace tumbrix::platform {
namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using ErrorCode = boost::system::error_code;

// The Host header: the port only where it is not the scheme's own.
std::string HostHeader(const WebSocketAddress& address) {
  std::string host =
      address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  const std::uint16_t usual = address.secure ? 443 : 80;
  if (address.port != usual) host += ":" + std::to_string(address.port);
  return host;
}

class Core;

// One attempt at a WebSocket, from the name lookup to its end. It reports to the core only
// once it is up and once it is over.
class Link {
 public:
  virtual ~Link() = default;
  virtual void Start() = 0;
  virtual void Send(std::string text) = 0;
  // What is queued goes out, then the closing handshake.
  virtual void Close() = 0;
};

// Everything the connection's thread touches. The thread holds it for as long as it runs, so
// that a connection given up on by its owner ends in its own time.
class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(const WebSocketAddress& address, const ConnectionLimits& limits,
       std::function<void()> on_arrival)
      : address_(address),
        limits_(limits),
        events_(limits.max_unread_messages, std::move(on_arrival)),
        retries_(limits) {
    std::string error;
    trust_loaded_ = !address_.secure || UseSystemTrustStore(tls_, error);
    trust_error_ = error;
    tls_.set_verify_mode(ssl::verify_peer);
    retry_timer_.emplace(*io_);
    closing_timer_.emplace(*io_);
  }

  net::io_context& io() { return *io_; }
  ssl::context& tls() { return tls_; }
  const WebSocketAddress& address() const { return address_; }
  const ConnectionLimits& limits() const { return limits_; }

  void Run() {
    if (!trust_loaded_) {
      Queue({ConnectionEvent::Kind::kFailed, "no trusted certificates: " + trust_error_});
    } else {
      NewAttempt();
      io_->run();
    }
    {
      std::lock_guard lock(mutex_);
      taking_work_ = false;
    }
    // All of the io_context ends here, on this thread, with the handlers still queued: a name
    // lookup still under way is waited for here, never by the game.
    link_.reset();
    retry_timer_.reset();
    closing_timer_.reset();
    work_.reset();
    io_.reset();
    ended_.Set();
  }

  // The game's side.
  void Send(std::string text) {
    Post([self = shared_from_this(), text = std::move(text)]() mutable {
      // Held here: a link that ends in the call takes itself from the core.
      const std::shared_ptr<Link> link = self->link_;
      if (link && self->link_up_) link->Send(std::move(text));
    });
  }
  std::optional<ConnectionEvent> Poll() { return events_.Pop(); }
  void Retarget(std::string target) {
    Post([self = shared_from_this(), target = std::move(target)]() mutable {
      self->address_.target = std::move(target);
    });
  }
  void Close() {
    events_.StopCalling();
    Post([self = shared_from_this()] { self->BeginClosing(); });
  }
  // Waits for the thread's end, at most `seconds`.
  bool WaitForEnd(double seconds) { return ended_.WaitFor(seconds); }

  // The links' side, on the thread.
  bool Current(std::uint64_t generation) const { return generation == generation_; }
  void LinkUp(std::uint64_t generation) {
    if (!Current(generation) || closing_) return;
    link_up_ = true;
    retries_.Up();
    Queue({ConnectionEvent::Kind::kOpened, ""});
  }
  // A message from the server; false when the game has left too many unread.
  bool Arrived(std::uint64_t generation, std::string text) {
    if (!Current(generation) || closing_) return true;
    return events_.PushMessage(std::move(text));
  }
  void LinkOver(std::uint64_t generation, const std::string& why) {
    if (!Current(generation)) return;
    const bool was_up = link_up_;
    link_up_ = false;
    if (closing_) return Finish();
    Queue({ConnectionEvent::Kind::kLost, why});
    const std::optional<SteadyClock::duration> wait = retries_.Lost(was_up);
    if (!wait) {
      Queue({ConnectionEvent::Kind::kFailed, GivenUpWhy(why)});
      return Finish();
    }
    retry_timer_->expires_after(*wait);
    retry_timer_->async_wait([self = shared_from_this()](const ErrorCode& error) {
      if (!error && !self->closing_) self->NewAttempt();
    });
  }

 private:
  void NewAttempt();
  void BeginClosing() {
    if (closing_) return;
    closing_ = true;
    retry_timer_->cancel();
    closing_timer_->expires_after(Seconds(limits_.closing_seconds));
    closing_timer_->async_wait([self = shared_from_this()](const ErrorCode& error) {
      if (!error) self->Finish();
    });
    if (const std::shared_ptr<Link> link = link_; link && link_up_) {
      link->Close();
    } else {
      Finish();
    }
  }
  void Finish() {
    link_.reset();
    work_.reset();
    io_->stop();
  }
  // Work for the thread, while it still takes any.
  template <typename Handler>
  void Post(Handler handler) {
    std::lock_guard lock(mutex_);
    if (taking_work_) net::post(*io_, std::move(handler));
  }
  void Queue(ConnectionEvent event) { events_.Push(std::move(event)); }

  // The context outlives the io_context, whose end destroys the links still held by handlers.
  ssl::context tls_{ssl::context::tls_client};
  std::unique_ptr<net::io_context> io_ = std::make_unique<net::io_context>();
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work_{
      net::make_work_guard(*io_)};
  WebSocketAddress address_;
  ConnectionLimits limits_;
  bool trust_loaded_ = true;
  std::string trust_error_;
  std::optional<net::steady_timer> retry_timer_;
  std::optional<net::steady_timer> closing_timer_;
  std::shared_ptr<Link> link_;
  std::uint64_t generation_ = 0;
  bool link_up_ = false;
  bool closing_ = false;
  EventQueue events_;
  RetryPlan retries_;

  std::mutex mutex_;
  bool taking_work_ = true;
  EndSignal ended_;
};

template <bool kSecure>
class WebSocketLink final : public Link,
                            public std::enable_shared_from_this<WebSocketLink<kSecure>> {
 public:
  using Transport =
      std::conditional_t<kSecure, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

  WebSocketLink(Core& core, std::uint64_t generation)
      : core_(core),
        generation_(generation),
        resolver_(core.io()),
        deadline_(core.io()),
        stream_(MakeStream(core)) {}

  void Start() override {
    auto self = this->shared_from_this();
    const ConnectionLimits& limits = core_.limits();
    deadline_.expires_after(Seconds(limits.connect_seconds));
    deadline_.async_wait([self](const ErrorCode& error) {
      if (!error && !self->up_) self->Over("no connection within its time");
    });
    const WebSocketAddress& address = core_.address();
    resolver_.async_resolve(
        address.host, std::to_string(address.port),
        [self](const ErrorCode& error, const tcp::resolver::results_type& endpoints) {
          if (error) return self->Over("the server's name: " + error.message());
          self->Connect(endpoints);
        });
  }

  void Send(std::string text) override {
    if (over_) return;
    if (unsent_.size() >= core_.limits().max_unsent_messages)
      return Over("too many messages unsent");
    unsent_.push_back(std::move(text));
    Write();
  }

  void Close() override {
    closing_ = true;
    if (!writing_) Shut();
  }

 private:
  static websocket::stream<Transport> MakeStream(Core& core) {
    if constexpr (kSecure) {
      return websocket::stream<Transport>(core.io(), core.tls());
    } else {
      return websocket::stream<Transport>(core.io());
    }
  }

  void Connect(const tcp::resolver::results_type& endpoints) {
    auto self = this->shared_from_this();
    beast::get_lowest_layer(stream_).async_connect(
        endpoints, [self](const ErrorCode& error, const tcp::endpoint&) {
          if (error) return self->Over("cannot connect: " + error.message());
          self->SecureThenGreet();
        });
  }

  void SecureThenGreet() {
    if constexpr (kSecure) {
      auto self = this->shared_from_this();
      const std::string& host = core_.address().host;
      // The name the certificate must carry, also sent so that a shared address picks it.
      // SSL_set_tlsext_host_name, whose macro casts the C way.
      if (SSL_ctrl(stream_.next_layer().native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME,
                   TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str())) != 1)
        return Over("cannot name the server for TLS");
      stream_.next_layer().set_verify_callback(ssl::host_name_verification(host));
      stream_.next_layer().async_handshake(ssl::stream_base::client,
                                           [self](const ErrorCode& error) {
                                             if (error)
                                               return self->Over("TLS: " + error.message());
                                             self->Greet();
                                           });
    } else {
      Greet();
    }
  }

  void Greet() {
    auto self = this->shared_from_this();
    const ConnectionLimits& limits = core_.limits();
    // From here the WebSocket keeps its own times; the deadline still bounds the handshake.
    beast::get_lowest_layer(stream_).expires_never();
    websocket::stream_base::timeout times{};
    times.handshake_timeout = Seconds(limits.connect_seconds);
    times.idle_timeout = Seconds(limits.idle_seconds);
    times.keep_alive_pings = true;
    stream_.set_option(times);
    stream_.read_message_max(limits.max_message_bytes);
    stream_.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::user_agent, "tumbrix");
    }));
    stream_.text(true);
    stream_.async_handshake(HostHeader(core_.address()), core_.address().target,
                            [self](const ErrorCode& error) {
                              if (error) return self->Over("WebSocket: " + error.message());
                              self->up_ = true;
                              self->deadline_.cancel();
                              self->core_.LinkUp(self->generation_);
                              self->Read();
                            });
  }

  void Read() {
    auto self = this->shared_from_this();
    stream_.async_read(buffer_, [self](const ErrorCode& error, std::size_t) {
      if (error)
        return self->Over(error == websocket::error::closed ? "closed by the server"
                                                            : error.message());
      if (!self->stream_.got_text()) return self->Over("a binary message from the server");
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (!self->core_.Arrived(self->generation_, std::move(text)))
        return self->Over("too many messages unread");
      self->Read();
    });
  }

  void Write() {
    if (writing_ || unsent_.empty() || !up_ || over_) return;
    writing_ = true;
    auto self = this->shared_from_this();
    stream_.async_write(net::buffer(unsent_.front()), [self](const ErrorCode& error, std::size_t) {
      self->writing_ = false;
      if (error) return self->Over(error.message());
      self->unsent_.pop_front();
      if (self->closing_ && self->unsent_.empty()) return self->Shut();
      self->Write();
    });
  }

  void Shut() {
    if (!up_ || over_) return Over("closed");
    if (!unsent_.empty()) return Write();
    auto self = this->shared_from_this();
    stream_.async_close(websocket::close_code::normal,
                        [self](const ErrorCode&) { self->Over("closed"); });
  }

  // Once: the link is cut and the core told.
  void Over(const std::string& why) {
    if (over_) return;
    over_ = true;
    deadline_.cancel();
    resolver_.cancel();
    ErrorCode ignored;
    beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream_).socket().close(ignored);
    core_.LinkOver(generation_, why);
  }

  Core& core_;
  std::uint64_t generation_;
  tcp::resolver resolver_;
  net::steady_timer deadline_;
  websocket::stream<Transport> stream_;
  beast::flat_buffer buffer_;
  std::deque<std::string> unsent_;
  bool up_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool over_ = false;
};

void Core::NewAttempt() {
  ++generation_;
  link_up_ = false;
  if (address_.secure) {
    link_ = std::make_shared<WebSocketLink<true>>(*this, generation_);
  } else {
    link_ = std::make_shared<WebSocketLink<false>>(*this, generation_);
  }
  link_->Start();
}

}  // namespace

std::unique_ptr<Connection> OpenWebSocket(const WebSocketAddress& address,
                                          const ConnectionLimits& limits,
                                          std::function<void()> on_arrival) {
  return std::make_unique<ThreadedConnection<Core>>(address, limits, std::move(on_arrival));
}

}  // namespace tumbrix::platform
