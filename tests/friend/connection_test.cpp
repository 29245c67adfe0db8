// The connection against a WebSocket server of the test's own over TLS on loopback: wss:// opens
// only to a certificate the trust store vouches for and that names the host, a plain ws:// does
// not talk to a TLS server, and a message over the size limit ends the WebSocket.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/connection.h"
#include "support/case_name.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// A self-signed certificate for "localhost", made for the test.
void MakeCertificate(const ScratchFolder& folder) {
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
      "-addext subjectAltName=DNS:localhost -keyout '" +
      (folder / "key.pem").string() + "' -out '" + (folder / "cert.pem").string() +
      "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Takes TLS WebSocket connections on 127.0.0.1 one after another, answering each message with
// `answer_bytes` bytes, or with the message itself when that is 0.
class TlsWebSocketServer {
 public:
  TlsWebSocketServer(const ScratchFolder& folder, std::size_t answer_bytes)
      : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)),
        answer_bytes_(answer_bytes) {
    tls_.use_certificate_chain_file((folder / "cert.pem").string());
    tls_.use_private_key_file((folder / "key.pem").string(), ssl::context::pem);
    thread_ = std::thread([this] { Serve(); });
  }
  // A connection of its own wakes the waiting accept, which then sees that it is to stop.
  ~TlsWebSocketServer() {
    stopping_ = true;
    tcp::socket waker(io_);
    boost::system::error_code ignored;
    waker.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }

 private:
  void Serve() {
    while (true) {
      tcp::socket socket(io_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_) return;
      websocket::stream<beast::ssl_stream<tcp::socket>> stream(std::move(socket), tls_);
      stream.next_layer().handshake(ssl::stream_base::server, error);
      if (error) continue;
      stream.accept(error);
      if (error) continue;
      beast::flat_buffer buffer;
      while (true) {
        stream.read(buffer, error);
        if (error) break;
        stream.text(true);
        const std::string answer = answer_bytes_ == 0 ? beast::buffers_to_string(buffer.data())
                                                      : std::string(answer_bytes_, 'x');
        buffer.consume(buffer.size());
        stream.write(net::buffer(answer), error);
        if (error) break;
      }
    }
  }

  net::io_context io_;
  ssl::context tls_{ssl::context::tls_server};
  tcp::acceptor acceptor_;
  std::size_t answer_bytes_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

struct ConnectionCase {
  std::string name;
  bool trust_the_certificate;  // the trust store holds the test's certificate
  bool secure;
  std::string host;
  std::size_t answer_bytes;
  bool opens;
  bool answer_arrives;
};

void PrintTo(const ConnectionCase& c, std::ostream* out) { *out << c.name; }

class ConnectionTest : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionTest, OpensOnlyWhereItShould) {
  const ConnectionCase& c = GetParam();
  ScratchFolder folder;
  MakeCertificate(folder);
  if (HasFatalFailure()) return;
  TlsWebSocketServer server(folder, c.answer_bytes);
  // OpenSSL's own way to name the trust store; unset, it is the system's.
  if (c.trust_the_certificate) {
    ::setenv("SSL_CERT_FILE", (folder / "cert.pem").c_str(), 1);
  } else {
    ::unsetenv("SSL_CERT_FILE");
  }
  platform::WebSocketAddress address{c.secure, c.host, server.port(), "/play"};
  platform::ConnectionLimits limits;
  limits.max_message_bytes = 1024;
  const std::unique_ptr<platform::Connection> connection = platform::OpenWebSocket(address, limits);
  ::unsetenv("SSL_CERT_FILE");

  bool opened = false;
  bool answered = false;
  std::string lost;
  ASSERT_TRUE(WaitFor([&] {
    while (std::optional<platform::ConnectionEvent> event = connection->Poll()) {
      switch (event->kind) {
        case platform::ConnectionEvent::Kind::kOpened:
          opened = true;
          connection->Send("hello");
          break;
        case platform::ConnectionEvent::Kind::kMessage:
          answered = true;
          EXPECT_EQ(event->text, "hello");
          break;
        case platform::ConnectionEvent::Kind::kLost:
        case platform::ConnectionEvent::Kind::kFailed:
          lost = event->text;
          break;
      }
    }
    return answered || !lost.empty();
  })) << "neither an answer nor a loss";
  EXPECT_EQ(opened, c.opens) << lost;
  EXPECT_EQ(answered, c.answer_arrives) << lost;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionTest,
    ::testing::Values(
        ConnectionCase{"TrustedCertificate", true, true, "localhost", 0, true, true},
        ConnectionCase{"CertificateNoAuthorityVouchesFor", false, true, "localhost", 0, false,
                       false},
        ConnectionCase{"CertificateForAnotherName", true, true, "127.0.0.1", 0, false, false},
        ConnectionCase{"PlainWebSocketToATlsServer", true, false, "localhost", 0, false, false},
        ConnectionCase{"AnswerOverTheSizeLimit", true, true, "localhost", 4096, true, false}),
    CaseName());

}  // namespace
}  // namespace tumbrix::testing
