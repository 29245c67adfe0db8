// The Windows program, as unpacked from its ZIP, plays a friend under Wine through the real
// server on loopback, against a native program on the headless backend: a whole game, the
// Windows window's screen compared with the native one at every move. The Windows program makes
// the room and gives the link on standard output, in its title and in a box it can be copied
// from, or joins the native program's room by its link; straight to the server over ws://, over
// wss:// through nginx once the prefix trusts the test's certificate, or with its network cut
// in mid-game. An https:// server whose certificate Windows does not trust is refused, and said
// why. Run by scripts/windows --test, which makes the Wine prefix and the display and names the
// folders (TUMBRIX_WINDOWS_FOLDER, TUMBRIX_WINDOWS_TRUSTER).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "friend/friend_player.h"
#include "friend/tcp_relay.h"
#include "online/online_game.h"
#include "platform/platform.h"
#include "server/nginx_process.h"
#include "server/server_process.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"
#include "support/x11_snapshot.h"
#include "support/x11_window.h"

namespace tumbrix::testing {
namespace {

namespace fs = std::filesystem;
using platform::kPalette;
using platform::kScreenHeight;
using platform::kScreenWidth;

constexpr const char* kSecret = "a secret of the Wine tests";
// Wine starts a program in seconds, more on a loaded machine; the Windows screen sows at the
// game's own pace in real time: guards against a hang only.
constexpr double kWineBoundSeconds = 90.0;
const std::regex kInviteLine("(https?://[a-z0-9.]+:[0-9]+/#room=[0-9a-f]{32})\r?\n");

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Click(int x, int y) {
  const std::string command =
      "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

using Image = std::vector<std::uint32_t>;

Image Colours(const std::vector<std::uint8_t>& pixels) {
  Image image;
  image.reserve(pixels.size());
  for (const std::uint8_t pixel : pixels) image.push_back(kPalette[pixel]);
  return image;
}

bool ShowsAt(const Snapshot& snapshot, const Image& image, int left, int top) {
  if (left < 0 || top < 0 || left + kScreenWidth > snapshot.width ||
      top + kScreenHeight > snapshot.height)
    return false;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (snapshot.At(left + x, top + y) != image[static_cast<std::size_t>(y) * kScreenWidth + x])
        return false;
  return true;
}

// A self-signed certificate for "localhost", made for the test, in cert.pem and key.pem; both
// readable by nginx, which runs as another user.
void MakeCertificate(const ScratchFolder& folder) {
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
      "-addext subjectAltName=DNS:localhost -keyout '" +
      (folder / "key.pem").string() + "' -out '" + (folder / "cert.pem").string() +
      "' >/dev/null 2>&1 && chmod 644 '" + (folder / "key.pem").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A TLS server on 127.0.0.1 with the test's certificate, that counts the connections on which
// anything came after the TLS handshake.
class UntrustedTlsServer {
 public:
  explicit UntrustedTlsServer(const ScratchFolder& folder)
      : acceptor_(io_,
                  boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    tls_.use_certificate_chain_file((folder / "cert.pem").string());
    tls_.use_private_key_file((folder / "key.pem").string(), boost::asio::ssl::context::pem);
    thread_ = std::thread([this] { Serve(); });
  }
  // A connection of its own wakes the waiting accept, which then sees that it is to stop.
  ~UntrustedTlsServer() {
    stopping_ = true;
    boost::asio::ip::tcp::socket waker(io_);
    boost::system::error_code ignored;
    waker.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  int handshakes() const { return handshakes_; }
  int requests() const { return requests_; }
  // Why the handshakes failed, as the server saw it.
  std::string refusals() {
    std::lock_guard lock(mutex_);
    return refusals_;
  }

 private:
  void Serve() {
    while (true) {
      boost::asio::ip::tcp::socket socket(io_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_) return;
      ++handshakes_;
      boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(std::move(socket), tls_);
      stream.handshake(boost::asio::ssl::stream_base::server, error);
      if (error) {
        std::lock_guard lock(mutex_);
        refusals_ += error.message() + "\n";
        continue;
      }
      char byte = 0;
      if (boost::asio::read(stream, boost::asio::buffer(&byte, 1), error) == 1) ++requests_;
    }
  }

  boost::asio::io_context io_;
  boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_server};
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> handshakes_{0};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::string refusals_;
  std::thread thread_;
};

// nginx with the test's certificate in front of the server, passing the endpoint through as the
// server's package has it.
std::string SecureSiteConfig(const ScratchFolder& folder, unsigned short port,
                             unsigned short server_port) {
  return "  upstream tumbrix_any { server 127.0.0.1:" + std::to_string(server_port) + "; }\n" +
         "  map $arg_room $tumbrix_upstream { default tumbrix_any; }\n" +
         "  map $http_upgrade $tumbrix_connection { default upgrade; '' close; }\n" +
         "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " ssl;\n" +
         "    ssl_certificate " + (folder / "cert.pem").string() + ";\n" +
         "    ssl_certificate_key " + (folder / "key.pem").string() + ";\n    " +
         EndpointBlockOfTheSite() + "\n  }\n";
}

class WineFriendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* windows_folder = std::getenv("TUMBRIX_WINDOWS_FOLDER");
    if (windows_folder == nullptr || std::getenv("WINEPREFIX") == nullptr)
      GTEST_FAIL() << "needs TUMBRIX_WINDOWS_FOLDER and WINEPREFIX: run by scripts/windows --test";
    folder_.Enter();
    for (const char* file : {"tumbrix.exe", "TUMBRIX!.DAT"})
      fs::copy_file(fs::path(windows_folder) / file, folder_ / file);
    fs::create_directory(folder_ / "web");
  }

  // The Windows program under Wine with `option`, its streams in files of the folder.
  void LaunchWindowsGame(const std::string& option) {
    Launch launch;
    launch.arguments = {"wine", "tumbrix.exe", option};
    launch.folder = folder_.path().string();
    launch.environment = {{"WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv="},
                          {"TUMBRIX_TEST_MESSAGE_BOX_FILE", "box.txt"}};
    launch.output_file = (folder_ / "windows.out").string();
    launch.error_file = (folder_ / "windows.err").string();
    windows_game_ = std::make_unique<ChildProcess>(Program(launch));
  }
  std::string WindowsOutput() const { return ReadWhole(folder_ / "windows.out"); }
  std::string WindowsErrors() const { return ReadWhole(folder_ / "windows.err"); }
  // Whether the Windows program still runs, for a failure's message.
  std::string WindowsProgramState() {
    const std::optional<int> status = windows_game_ ? windows_game_->EndStatus() : std::nullopt;
    if (!windows_game_) return "the Windows program was not started\n";
    if (!status) return "the Windows program still runs\n";
    return "the Windows program has ended, wait status " + std::to_string(*status) + "\n";
  }

  // Runs the native player's passes until `done`, guarded.
  bool PlayUntil(const std::function<bool()>& done) {
    return testing::PlayUntil({native_.get()}, arrivals_, done, kWineBoundSeconds);
  }

  // The native screen has shown `ply` moves of the first game with nothing more waiting, and
  // the Windows window shows the same, every pixel.
  bool BothShow(std::size_t ply) {
    const FriendGame& room = native_->game();
    if (room.busy() || room.shown_game() != 1 || room.shown_ply() != ply) return false;
    return ShowsAt(TakeSnapshot(), Colours(native_->pixels()), left_, top_);
  }

  // Where the Windows window shows the native screen whole.
  bool FindWindowsScreen() {
    const Image image = Colours(native_->pixels());
    return PlayUntil([&] {
      const Snapshot snapshot = TakeSnapshot();
      for (int top = 0; top + kScreenHeight <= snapshot.height; ++top)
        for (int left = 0; left + kScreenWidth <= snapshot.width; ++left)
          if (ShowsAt(snapshot, image, left, top)) {
            left_ = left;
            top_ = top;
            return true;
          }
      return false;
    });
  }

  ScratchFolder folder_;
  Arrivals arrivals_;
  std::unique_ptr<ChildProcess> windows_game_;
  // The room made by the Windows program, the native one joined: standard output then.
  // The native one follows the link, or goes straight to the server on `native_port` if given.
  void TakeTheLinkFromTheWindowsGame(const std::string& page, unsigned short native_port);

  std::unique_ptr<FriendPlayer> native_;
  std::string windows_out_;
  int left_ = 0;
  int top_ = 0;
};

void WineFriendTest::TakeTheLinkFromTheWindowsGame(const std::string& page,
                                                   unsigned short native_port) {
  // The link: on standard output, in the title, and in the box, whose OK then closes it.
  std::smatch line;
  std::string out;
  ASSERT_TRUE(WaitFor(
      [&] {
        out = WindowsOutput();
        return std::regex_match(out, line, kInviteLine);
      },
      kWineBoundSeconds))
      << out << WindowsErrors();
  const std::string link = line[1].str();
  EXPECT_TRUE(
      WaitFor([&] { return FindWindow("Tumbrix - send your friend this link: " + link) != 0; }));
  std::vector<WindowPlace> boxes;
  ASSERT_TRUE(WaitFor([&] {
    boxes = WindowsNamed("Tumbrix", true);
    return !boxes.empty();
  })) << "no box with the link";
  EXPECT_EQ(ReadWhole(folder_ / "box.txt"),
            "Send your friend this link. The game waits here for them to open it.\n" + link);
  EXPECT_EQ(link.rfind(page, 0), 0u) << "the link names the page's server";
  windows_out_ = out;
  const std::string native_link = native_port == 0
                                      ? link
                                      : std::regex_replace(link, std::regex(":[0-9]+/"),
                                                           ":" + std::to_string(native_port) + "/");
  native_ = std::make_unique<FriendPlayer>(FriendGame::Role::kJoin, native_link, arrivals_);
  ::unsetenv("SSL_CERT_FILE");
  // The box stands beside the game, which plays on while it is open: the friend joins.
  EXPECT_TRUE(PlayUntil([&] {
    return FindWindow("Tumbrix - playing a friend online (you are Player #1)") != 0;
  })) << "the room did not go on while the box was open\n"
      << WindowsErrors();
  // OK is the second of the two buttons at the foot, Copy the first.
  const WindowPlace& box = boxes.front();
  Click(box.left + box.width / 2 + 43, box.top + box.height - 22);
  ASSERT_TRUE(PlayUntil([&] { return WindowsNamed("Tumbrix", true).empty(); }))
      << "the box did not close at its OK";
  // Its OK closed the box alone: the game plays on.
  ASSERT_NE(FindWindow("Tumbrix - playing a friend online (you are Player #1)"), 0u)
      << "the game went with the box\n"
      << WindowsProgramState() << WindowsErrors();
}

struct GameCase {
  const char* name;
  // The Windows program makes the room (--play-friend), else it joins by the link (--join).
  bool windows_creates;
  // wss:// through nginx with the test's certificate, which both sides are made to trust; else
  // ws:// to the server itself.
  bool secure;
  // Where the Windows program's network is cut: at the answer to this move of its own (0:
  // never). It comes back through the network between it and the server, the native program
  // going straight to the server.
  int cut_at_windows_move = 0;
};

void PrintTo(const GameCase& c, std::ostream* out) { *out << c.name; }

class WineFriendGameTest : public WineFriendTest, public ::testing::WithParamInterface<GameCase> {};

TEST_P(WineFriendGameTest, AWholeGameShowsTheSameOnTheWindowsAndTheNativeScreens) {
  ServerProcess server(folder_, With(), kSecret);
  std::string page = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  std::unique_ptr<NginxProcess> nginx;
  if (GetParam().secure) {
    if (::access(kNginxProgram, X_OK) != 0) GTEST_FAIL() << "no " << kNginxProgram;
    MakeCertificate(folder_);
    ASSERT_FALSE(HasFatalFailure());
    const char* truster = std::getenv("TUMBRIX_WINDOWS_TRUSTER");
    ASSERT_NE(truster, nullptr) << "scripts/windows --test names the program that trusts it";
    fs::copy_file(truster, folder_ / "trust_certificate.exe");
    const std::string trust = "cd '" + folder_.path().string() +
                              "' && wine trust_certificate.exe cert.pem >/dev/null 2>&1";
    ASSERT_EQ(std::system(trust.c_str()), 0) << "the certificate could not be made trusted";
    nginx = std::make_unique<NginxProcess>(folder_, [&](unsigned short port) {
      return SecureSiteConfig(folder_, port, server.port());
    });
    ASSERT_NE(nginx->port(), 0);
    page = "https://localhost:" + std::to_string(nginx->port()) + "/";
    // OpenSSL's own way to name the trust store, for the native side.
    ::setenv("SSL_CERT_FILE", (folder_ / "cert.pem").c_str(), 1);
  }
  const bool windows_creates = GetParam().windows_creates;
  std::optional<TcpRelay> windows_network;
  if (GetParam().cut_at_windows_move > 0) {
    windows_network.emplace(server.port());
    page = "http://127.0.0.1:" + std::to_string(windows_network->port()) + "/";
  }
  if (!windows_creates) {
    // The native program makes the room; the Windows one joins by its link.
    native_ = std::make_unique<FriendPlayer>(FriendGame::Role::kCreate, page, arrivals_);
    ::unsetenv("SSL_CERT_FILE");
    ASSERT_TRUE(PlayUntil([&] { return !native_->invitations().empty(); })) << native_->notices();
    std::smatch line;
    const std::string invitation = native_->invitations();
    ASSERT_TRUE(std::regex_match(invitation, line, kInviteLine)) << invitation;
    LaunchWindowsGame("--join=" + line[1].str());
  } else {
    LaunchWindowsGame("--play-friend=" + page);
    TakeTheLinkFromTheWindowsGame(page, windows_network ? server.port() : 0);
    ASSERT_FALSE(HasFatalFailure());
  }
  ASSERT_TRUE(PlayUntil([&] {
    return !native_->game().busy() && native_->game().shown_game() == 1 &&
           native_->game().shown_ply() == 0;
  })) << native_->notices()
      << WindowsErrors();
  ASSERT_TRUE(FindWindowsScreen()) << "the Windows window never showed the native deal\n"
                                   << WindowsErrors() << native_->notices();
  const std::string windows_player = windows_creates ? "#1" : "#2";
  EXPECT_TRUE(WaitFor([&] {
    return FindWindow("Tumbrix - playing a friend online (you are Player " + windows_player +
                      ")") != 0;
  }));

  // Each player in turn sows a pit of their row: the Windows one by a click in its window.
  const online::Seat windows_seat = windows_creates ? online::Seat::First : online::Seat::Second;
  int windows_moves = 0;
  for (int turn = 0; !native_->game().latest()->over; ++turn) {
    ASSERT_LT(turn, 400) << "the game does not end";
    const online::RoomState state = *native_->game().latest();
    const std::size_t ply = state.record.moves.size();
    std::optional<online::OnlineGame> game =
        online::OnlineGame::Replay(state.record.seed, state.record.stones, state.record.moves);
    ASSERT_TRUE(game);
    const bool windows_turn = state.turn == windows_seat;
    // The first seat's row is the lower one.
    const PositionIndex first_pit = state.turn == online::Seat::First ? 8 : 1;
    PositionIndex pit = first_pit;
    for (int i = 0; i < 6; ++i) {
      const auto candidate = static_cast<PositionIndex>(first_pit + (turn + i) % 6);
      if (game->Judge(game->ToMove(), candidate) == online::MoveVerdict::Legal) {
        pit = candidate;
        break;
      }
    }
    if (windows_turn) {
      if (++windows_moves == GetParam().cut_at_windows_move) windows_network->CutAtNextAnswer();
      const ScreenPoint point = PitPoint(pit);
      Click(left_ + point.x, top_ + point.y);
    } else {
      native_->Press(PitPoint(pit));
    }
    ASSERT_TRUE(PlayUntil([&] { return BothShow(ply + 1); }))
        << "move " << ply + 1 << " (pit " << int{pit} << ") was not shown alike on both screens\n"
        << WindowsProgramState() << WindowsErrors() << native_->notices() << "the server's log:\n"
        << server.Log();
  }
  const std::string log = server.Log();
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  if (windows_network) {
    EXPECT_GE(windows_network->cuts(), 1);
    EXPECT_NE(WindowsErrors().find("back in the room"), std::string::npos) << WindowsErrors();
  }
  EXPECT_EQ(WindowsOutput(), windows_out_) << "one line on standard output, the link, if any";
  if (nginx) {
    EXPECT_EQ(nginx->Log().find("emerg"), std::string::npos) << nginx->Log();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WineFriendGameTest,
                         ::testing::Values(GameCase{"MadeOverWsToTheServer", true, false},
                                           GameCase{"JoinedOverWsToTheServer", false, false},
                                           GameCase{"MadeOverWssThroughNginx", true, true},
                                           GameCase{"MadeWithTheNetworkCutInMidGame", true, false,
                                                    3}),
                         CaseName());

// Windows checks the certificate against its own store: the self-signed one is refused, the
// player told why, and nothing of the game's goes to that server.
TEST_F(WineFriendTest, AServerWhoseCertificateWindowsDoesNotTrustIsRefused) {
  MakeCertificate(folder_);
  ASSERT_FALSE(HasFatalFailure());
  UntrustedTlsServer server(folder_);
  LaunchWindowsGame("--play-friend=https://localhost:" + std::to_string(server.port()) + "/");
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string errors = WindowsErrors();
        const std::size_t why = errors.find("(TLS: ");
        if (why == std::string::npos ||
            errors.find("certificate is refused", why) == std::string::npos)
          return false;
        // The same words in the title, where a Windows player sees them.
        const std::string words = errors.substr(why, errors.find(')', why) + 1 - why);
        return FindWindow("Tumbrix - the server cannot be reached " + words + "; trying again") !=
               0;
      },
      kWineBoundSeconds))
      << WindowsErrors() << server.refusals();
  EXPECT_GE(server.handshakes(), 1) << "the program never reached the server";
  EXPECT_EQ(server.requests(), 0) << "the program spoke to a server it should not trust";
  EXPECT_EQ(WindowsOutput(), "") << "no link from a room never made";
}

}  // namespace
}  // namespace tumbrix::testing
