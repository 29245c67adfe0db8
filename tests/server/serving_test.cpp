// The same port's static files, only regular files under the web folder, and the connections
// that would hold the server: silent, slow or seatless, each dropped by its time-out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <filesystem>
#include <fstream>

#include "server/play_client.h"
#include "server/server_process.h"
#include "support/case_name.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {
namespace {

constexpr char kSecret[] = "the serving tests' secret";

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

struct FileCase {
  std::string name;
  std::string request_line;
  std::string status;
  std::string content_type;  // empty: not looked at
  std::string body;          // empty: not looked at
};

class StaticFiles : public ::testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override {
    const auto web = scratch_ / "web";
    std::filesystem::create_directories(web / "sub");
    Write(web / "index.html", "the page");
    Write(web / "game.js", "the script");
    Write(web / "game.wasm", "the module");
    Write(web / "manifest.webmanifest", "{}");
    Write(web / "sub" / "deep.txt", "deep");
    Write(web / ".hidden", "hidden");
    Write(scratch_ / "outside.txt", "outside");
    std::filesystem::create_symlink(scratch_ / "outside.txt", web / "link.txt");
    std::filesystem::create_directory_symlink(scratch_.path(), web / "linked");
    ASSERT_EQ(mkfifo((web / "fifo").c_str(), 0600), 0);
  }
  ScratchFolder scratch_;
};

TEST_P(StaticFiles, AnswerOnlyRegularFilesUnderTheFolder) {
  ServerProcess server(scratch_, TestSettings(), kSecret);
  const std::string answer = HttpExchange(
      server.port(), GetParam().request_line + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 " + GetParam().status);
  if (!GetParam().content_type.empty()) {
    EXPECT_NE(answer.find("Content-Type: " + GetParam().content_type + "\r\n"), std::string::npos)
        << answer;
  }
  const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
  if (!GetParam().body.empty()) {
    EXPECT_EQ(body, GetParam().body);
  }
  EXPECT_EQ(body.find("outside"), std::string::npos);
  // The server still answers.
  EXPECT_EQ(server.Status("rooms"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Server, StaticFiles,
    ::testing::Values(
        FileCase{"root", "GET /", "200 OK", "text/html; charset=utf-8", "the page"},
        FileCase{"page", "GET /index.html", "200 OK", "text/html; charset=utf-8", "the page"},
        FileCase{"script", "GET /game.js", "200 OK", "text/javascript; charset=utf-8",
                 "the script"},
        FileCase{"module", "GET /game.wasm", "200 OK", "application/wasm", "the module"},
        FileCase{"manifest", "GET /manifest.webmanifest", "200 OK", "application/manifest+json",
                 "{}"},
        FileCase{"query", "GET /game.js?v=3", "200 OK", "", "the script"},
        FileCase{"room_link", "GET /?room=0123", "200 OK", "", "the page"},
        FileCase{"sub_folder", "GET /sub/deep.txt", "200 OK", "text/plain; charset=utf-8", "deep"},
        FileCase{"head", "HEAD /game.js", "200 OK", "", ""},
        FileCase{"status", "GET /status", "200 OK", "application/json", ""},
        FileCase{"parent", "GET /../outside.txt", "404 Not Found", "", ""},
        FileCase{"parent_inside", "GET /sub/../game.js", "404 Not Found", "", ""},
        FileCase{"parent_encoded", "GET /%2e%2e/outside.txt", "404 Not Found", "", ""},
        FileCase{"slash_encoded", "GET /sub%2fdeep.txt", "404 Not Found", "", ""},
        FileCase{"double_slash", "GET /sub//deep.txt", "404 Not Found", "", ""},
        FileCase{"backslash", "GET /sub\\deep.txt", "404 Not Found", "", ""},
        FileCase{"absolute_form", "GET http://x/../outside.txt", "404 Not Found", "", ""},
        FileCase{"hidden", "GET /.hidden", "404 Not Found", "", ""},
        FileCase{"link_out", "GET /link.txt", "404 Not Found", "", ""},
        FileCase{"folder_link_out", "GET /linked/outside.txt", "404 Not Found", "", ""},
        FileCase{"folder", "GET /sub", "404 Not Found", "", ""},
        FileCase{"fifo", "GET /fifo", "404 Not Found", "", ""},
        FileCase{"missing", "GET /missing.js", "404 Not Found", "", ""},
        FileCase{"post", "POST /", "405 Method Not Allowed", "", ""}),
    CaseName());

class HeldConnections : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(scratch_ / "web"); }
  ScratchFolder scratch_;
};

// Only the status request's own connection is left.
bool OnlyTheAskerLeft(const ServerProcess& server) { return server.Status("connections") == 1; }

TEST_F(HeldConnections, ASilentClientThatAnswersNoPingIsDropped) {
  ServerProcess server(scratch_, With({"--idle-seconds=0.4"}), kSecret);
  // Its connection is never read, so the server's pings go unanswered.
  PlayClient silent(server.port());
  EXPECT_TRUE(WaitFor([&] { return OnlyTheAskerLeft(server); }));
  EXPECT_NE(server.Log().find("silent"), std::string::npos);
}

TEST_F(HeldConnections, AClientThatAnswersPingsStaysWhileSeated) {
  ServerProcess server(scratch_, With({"--idle-seconds=1"}), kSecret);
  PlayClient player(server.port());
  player.Send(online::CreateRoom{});
  EXPECT_EQ(player.ExpectWelcome().seat, online::Seat::First);
  player.ExpectState();
  // Reading answers the pings: three idle times pass with the connection kept.
  EXPECT_FALSE(player.ReceiveText(std::chrono::milliseconds(3000)));
  EXPECT_FALSE(player.closed());
}

TEST_F(HeldConnections, AHalfSentRequestIsDropped) {
  ServerProcess server(scratch_, With({"--handshake-seconds=0.4"}), kSecret);
  namespace net = boost::asio;
  net::io_context io;
  net::ip::tcp::socket socket(io);
  socket.connect({net::ip::make_address("127.0.0.1"), server.port()});
  net::write(socket, net::buffer(std::string("GET /index.html HT")));
  EXPECT_TRUE(WaitFor([&] { return OnlyTheAskerLeft(server); }));
}

TEST_F(HeldConnections, AConnectionThatTakesNoSeatIsDropped) {
  ServerProcess server(scratch_, With({"--lobby-seconds=0.3"}), kSecret);
  PlayClient idler(server.port());
  EXPECT_TRUE(idler.WaitForClose());
}

TEST_F(HeldConnections, ConnectionsOverTheLimitAreRefused) {
  ServerProcess server(scratch_, With({"--max-connections=3"}), kSecret);
  PlayClient first(server.port());
  PlayClient second(server.port());
  PlayClient third(server.port());
  const std::string answer = HttpExchange(server.port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
  EXPECT_NE(answer.find("server_full"), std::string::npos);
  EXPECT_NE(server.Log().find("refused a connection: server_full"), std::string::npos);
  third.Cut();
  EXPECT_TRUE(WaitFor([&] { return server.Status("connections") == 3; }));
}

TEST_F(HeldConnections, AClientThatDoesNotReadIsCutOff) {
  ServerProcess server(
      scratch_,
      {"--max-queued-messages=4", "--messages-per-second=1000000", "--message-burst=1000000"},
      kSecret);
  PlayClient creator(server.port());
  creator.Send(online::CreateRoom{});
  const online::Welcome welcome = creator.ExpectWelcome();
  // The friend never reads: the states of the creator's choices pile up for it, past what the
  // connection holds, until the server cuts it off.
  PlayClient friend_client(server.port());
  friend_client.Send(online::JoinRoom{welcome.room});
  bool cut = false;
  EXPECT_TRUE(WaitFor([&] {
    for (int i = 0; i < 500; ++i) {
      creator.Send(online::ChooseStones{static_cast<std::int16_t>(3 + i % 4)});
    }
    while (const std::optional<std::string> text =
               creator.ReceiveText(std::chrono::milliseconds(1))) {
      cut = cut || text->find("\"seat2\":\"away\"") != std::string::npos;
    }
    return cut;
  }));
  EXPECT_NE(server.Log().find("too slow to read"), std::string::npos);
  EXPECT_FALSE(creator.closed());
}

}  // namespace
}  // namespace tumbrix::testing
