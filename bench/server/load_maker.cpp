// The server bench's load: games on WebSockets that each make a move every two seconds, the
// same for tumbrix-server and for the plain relay. It times each move from its sending to the
// other seat receiving what follows from it (the server's state, or the relay's copy), counts
// the refused and the lost, and says how busy it was itself. It forks processes of its own, one
// thread each, so that it is not the bottleneck and each stays within its open-file limit.
//
//   tumbrix_server_load --kind=server|relay --ports=P[,P...] --games=N --processes=K
//                       --out=PREFIX [--warm-up=S] [--seconds=S] [--interval=S]
// With several ports, the servers behind them are named by the room prefixes 0, 1, ...: new
// rooms go to each in turn, and a room's code names its server, as nginx routes them. Each
// game connects from an address of its own in 127.0.0.0/8 (all of it is loopback), so that the
// connections are not held to one address's ephemeral ports (100,000 to one port would not
// fit), and so that a server of several workers, which makes a client's rooms on the worker
// of its address, shares the games out among them as it would real players.
// Each process prints "ready GAMES" once its games are set up, waits for one byte on the
// standard input, plays, and writes its figures to PREFIX.K: a line of "key=value" pairs, then
// the buckets of its latencies. bench/server/run adds them up.
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "online/protocol.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace online = tumbrix::online;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Latency buckets of 10 microseconds up to 2 seconds; later answers fall in the last.
constexpr std::int64_t kBucketMicros = 10;
constexpr std::size_t kBuckets = 200000;
// Handshakes in flight at once in each process: enough to set up quickly, few enough for the
// listening queues.
constexpr int kSettingUpAtOnce = 32;
constexpr double kLongestSetUpSeconds = 240;
constexpr double kDrainSeconds = 5;

struct Options {
  bool relay = false;
  std::vector<unsigned short> ports;
  int games = 0;
  int processes = 1;
  double warm_up = 6;
  double seconds = 20;
  double interval = 2;
  std::string out;
};

struct Figures {
  std::vector<std::uint64_t> buckets = std::vector<std::uint64_t>(kBuckets, 0);
  std::uint64_t sent = 0;      // moves sent in the measured window
  std::uint64_t answered = 0;  // of those, answered
  std::uint64_t refused = 0;   // errors from the server, and connections refused or dropped
  std::uint64_t games_up = 0;
  double cpu_seconds = 0;  // this process's, in the measured window
  double window_seconds = 0;
};

Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Process {
  net::io_context io;
  int index = 0;
  Options options;
  Figures figures;
  bool measuring = false;
  bool sending = true;
  std::mt19937_64 random{std::random_device{}()};
};

Process* process = nullptr;

// One seat's connection: opened with a handshake, read all along, written in order.
class Connection {
 public:
  using OnMessage = std::function<void(std::string_view)>;
  using OnEnd = std::function<void()>;
  explicit Connection(net::io_context& io) : stream_(io) {}

  void Open(std::size_t server, const net::ip::address_v4& source, const std::string& target,
            std::function<void(bool)> done) {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = std::chrono::seconds(60);
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    stream_.set_option(timeout);
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"),
                                 process->options.ports[server % process->options.ports.size()]);
    tcp::socket& socket = beast::get_lowest_layer(stream_).socket();
    beast::error_code failed;
    socket.open(tcp::v4(), failed);
    // The port is picked at connect, for the whole address pair: many more than one bind allows.
    const int no_port = 1;
    ::setsockopt(socket.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &no_port,
                 sizeof no_port);
    if (!failed) socket.bind(tcp::endpoint(source, 0), failed);
    if (failed) {
      net::post(socket.get_executor(), [done] { done(false); });
      return;
    }
    beast::get_lowest_layer(stream_).async_connect(
        endpoint, [this, target, done](beast::error_code error) {
          if (error) return done(false);
          stream_.async_handshake("127.0.0.1", target, [this, done](beast::error_code e) {
            if (e) return done(false);
            stream_.text(true);
            open_ = true;
            done(true);
          });
        });
  }
  void Listen(OnMessage on_message, OnEnd on_end) {
    on_message_ = std::move(on_message);
    on_end_ = std::move(on_end);
    Read();
  }
  void Send(std::string text) {
    if (!open_) return;
    queue_.push_back(std::move(text));
    if (queue_.size() == 1) Write();
  }
  void Close() {
    open_ = false;
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }

 private:
  void Read() {
    stream_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
      if (error) {
        const bool was_open = open_;
        open_ = false;
        if (was_open && on_end_) on_end_();
        return;
      }
      const std::string_view text(static_cast<const char*>(buffer_.data().data()),
                                  buffer_.data().size());
      on_message_(text);
      buffer_.consume(buffer_.size());
      Read();
    });
  }
  void Write() {
    stream_.async_write(net::buffer(queue_.front()), [this](beast::error_code error, std::size_t) {
      if (error) return;
      queue_.pop_front();
      if (!queue_.empty()) Write();
    });
  }

  websocket::stream<beast::tcp_stream> stream_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  OnMessage on_message_;
  OnEnd on_end_;
  bool open_ = false;
};

std::string RandomHex(std::size_t digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < digits; ++i) text += kHex[process->random() % 16];
  return text;
}

// The first pit the side to move may play, from the board as the state gives it.
int FirstLegalPit(const online::RoomState& state) {
  const int first = state.turn == online::Seat::First ? 8 : 1;
  for (int pit = first; pit < first + 6; ++pit) {
    if (state.board[static_cast<std::size_t>(pit)] > 0) return pit;
  }
  return first;
}

// 127.P.X.Y for the process P's game: an address of its own for each of its games.
net::ip::address_v4 SourceOfGame(std::size_t local) {
  const auto octet = [](std::size_t value) { return static_cast<std::uint32_t>(value); };
  return net::ip::address_v4((127u << 24) | octet(1 + process->index % 250) << 16 |
                             octet(1 + local / 250 % 250) << 8 | octet(1 + local % 250));
}

// The server that holds a room: the one its code's first digit names.
std::size_t ServerOfRoom(const std::string& room) {
  if (process->options.ports.size() == 1) return 0;
  return static_cast<std::size_t>(std::stoi(room.substr(0, 1), nullptr, 16));
}

class Game {
 public:
  // `number` among all processes' games, `local` among this process's.
  Game(std::size_t number, std::size_t local)
      : number_(number), source_(SourceOfGame(local)), timer_(process->io) {
    for (auto& seat : seats_) seat = std::make_unique<Connection>(process->io);
  }

  void SetUp(std::function<void(bool)> done) {
    set_up_ = std::move(done);
    if (process->options.relay) {
      // The relay's rooms are the load maker's own, named for their relay in the same way.
      room_ = "0123456789abcdef"[number_ % process->options.ports.size()] + RandomHex(31);
      OpenSeat(0, ServerOfRoom(room_), "/play?room=" + room_, [this](bool ok) {
        if (!ok) return Finish(false);
        OpenSeat(1, ServerOfRoom(room_), "/play?room=" + room_, [this](bool ok2) { Finish(ok2); });
      });
      return;
    }
    OpenSeat(0, number_, "/play", [this](bool ok) {
      if (!ok) return Finish(false);
      seats_[0]->Send(online::Serialise(online::ClientMessage(online::CreateRoom{})));
    });
  }

  // Only a game that was set up plays: one refused is counted so, and sends nothing.
  void Start(Clock::time_point first_move) {
    if (!ready_) return;
    timer_.expires_at(first_move);
    timer_.async_wait([this](beast::error_code error) {
      if (!error) Tick();
    });
  }

  void Stop() {
    timer_.cancel();
    for (auto& seat : seats_) seat->Close();
  }

  bool pending() const { return pending_ && counted_; }

 private:
  void OpenSeat(int seat, std::size_t server, const std::string& target,
                std::function<void(bool)> done) {
    seats_[static_cast<std::size_t>(seat)]->Open(
        server, source_, target, [this, seat, done](bool ok) {
          if (ok) {
            seats_[static_cast<std::size_t>(seat)]->Listen(
                [this, seat](std::string_view text) { Receive(seat, text); },
                [this] { Dropped(); });
          }
          done(ok);
        });
  }

  void Finish(bool ok) {
    if (!set_up_) return;
    ready_ = ok;
    auto done = std::move(set_up_);
    set_up_ = nullptr;
    done(ok);
  }

  void Dropped() {
    if (!alive_) return;
    alive_ = false;
    ++process->figures.refused;
    Finish(false);
  }

  void Receive(int seat, std::string_view text) {
    if (process->options.relay) return ReceiveCopy(seat, text);
    const std::optional<online::ServerMessage> message = online::ParseServerMessage(text);
    if (!message) return;
    if (const auto* welcome = std::get_if<online::Welcome>(&*message)) {
      if (seat == 0) {
        room_ = welcome->room;
        OpenSeat(1, ServerOfRoom(room_), "/play?room=" + room_, [this](bool ok) {
          if (!ok) return Finish(false);
          seats_[1]->Send(online::Serialise(online::ClientMessage(online::JoinRoom{room_})));
        });
      }
      return;
    }
    if (std::get_if<online::Refusal>(&*message)) {
      ++process->figures.refused;
      return;
    }
    const auto& state = std::get<online::RoomState>(*message);
    state_ = state;
    if (set_up_ && state.presence[1] == online::Presence::Here && seat == 0) return Finish(true);
    if (pending_ && seat == awaiting_seat_ && state.record.game == pending_game_ &&
        state.record.moves.size() > pending_ply_) {
      Answered();
    } else if (pending_ && seat == awaiting_seat_ && state.record.game > pending_game_) {
      Answered();
    }
  }

  void ReceiveCopy(int seat, std::string_view text) {
    // The relay copies the mover's message to the other seat: that seat's copy answers it.
    if (pending_ && seat == awaiting_seat_ &&
        text.find("\"ply\":" + std::to_string(relay_ply_)) != std::string_view::npos) {
      ++relay_ply_;
      Answered();
    }
  }

  void Answered() {
    pending_ = false;
    if (!counted_) return;
    ++process->figures.answered;
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent_at_).count();
    const auto bucket = static_cast<std::size_t>(micros / kBucketMicros);
    ++process->figures.buckets[std::min(bucket, kBuckets - 1)];
  }

  void Tick() {
    if (!alive_ || !process->sending) return;
    if (!pending_) MoveNow();
    timer_.expires_at(timer_.expiry() + Seconds(process->options.interval));
    timer_.async_wait([this](beast::error_code error) {
      if (!error) Tick();
    });
  }

  void MoveNow() {
    counted_ = process->measuring;
    if (counted_) ++process->figures.sent;
    sent_at_ = Clock::now();
    pending_ = true;
    if (process->options.relay) {
      const int mover = static_cast<int>(relay_ply_ % 2);
      awaiting_seat_ = 1 - mover;
      seats_[static_cast<std::size_t>(mover)]->Send(
          "{\"v\":1,\"type\":\"move\",\"game\":1,\"ply\":" + std::to_string(relay_ply_) +
          ",\"pit\":" + std::to_string(mover == 0 ? 8 : 1) + "}");
      return;
    }
    const online::RoomState& state = *state_;
    if (state.over) {
      // A new game answers with a state to both: the second seat's is timed.
      awaiting_seat_ = 1;
      pending_game_ = state.record.game;
      pending_ply_ = 1u << 30;
      seats_[0]->Send(online::Serialise(online::ClientMessage(online::NewGame{})));
      return;
    }
    const int mover = state.turn == online::Seat::First ? 0 : 1;
    awaiting_seat_ = 1 - mover;
    pending_game_ = state.record.game;
    pending_ply_ = state.record.moves.size();
    const online::PlayPit move{state.record.game, static_cast<std::uint32_t>(pending_ply_),
                               static_cast<tumbrix::PositionIndex>(FirstLegalPit(state))};
    seats_[static_cast<std::size_t>(mover)]->Send(online::Serialise(online::ClientMessage(move)));
  }

  std::size_t number_;
  net::ip::address_v4 source_;
  std::array<std::unique_ptr<Connection>, 2> seats_;
  net::steady_timer timer_;
  std::function<void(bool)> set_up_;
  std::string room_;
  std::optional<online::RoomState> state_;
  bool pending_ = false;
  bool counted_ = false;
  bool alive_ = true;
  bool ready_ = false;
  std::uint64_t pending_game_ = 0;
  std::size_t pending_ply_ = 0;
  int awaiting_seat_ = 1;
  Clock::time_point sent_at_;
  std::uint64_t relay_ply_ = 0;
};

// Runs one process's share of the games and prints its figures.
int RunShare(const Options& options, int games, int index) {
  Process here;
  here.options = options;
  here.index = index;
  process = &here;
  std::vector<std::unique_ptr<Game>> all;
  for (int i = 0; i < games; ++i) {
    all.push_back(std::make_unique<Game>(static_cast<std::size_t>(index + i * options.processes),
                                         static_cast<std::size_t>(i)));
  }

  // Set up, a few at a time.
  std::size_t next = 0;
  int in_flight = 0;
  std::function<void()> more = [&] {
    while (in_flight < kSettingUpAtOnce && next < all.size()) {
      ++in_flight;
      all[next++]->SetUp([&](bool ok) {
        --in_flight;
        if (ok) ++here.figures.games_up;
        net::post(here.io, more);
      });
    }
  };
  more();
  const auto set_up_deadline = Clock::now() + Seconds(kLongestSetUpSeconds);
  while ((next < all.size() || in_flight > 0) && Clock::now() < set_up_deadline) {
    here.io.run_for(std::chrono::milliseconds(50));
  }
  // Ready: the run tells every process when to start, through the standard input's one line.
  std::cout << "ready " << here.figures.games_up << std::endl;
  char go = 0;
  if (::read(0, &go, 1) != 1) return 1;

  // The first moves spread over one interval.
  const auto start = Clock::now();
  std::uniform_real_distribution<double> phase(0, options.interval);
  for (auto& game : all) game->Start(start + Seconds(phase(here.random)));
  here.io.run_until(start + Seconds(options.warm_up));
  here.measuring = true;
  const double cpu_before = CpuSeconds();
  const auto window_start = Clock::now();
  here.io.run_until(window_start + Seconds(options.seconds));
  here.measuring = false;
  here.figures.window_seconds = std::chrono::duration<double>(Clock::now() - window_start).count();
  here.figures.cpu_seconds = CpuSeconds() - cpu_before;
  // No new moves; the last ones have their time to be answered.
  here.sending = false;
  here.io.run_until(Clock::now() + Seconds(kDrainSeconds));
  for (auto& game : all) game->Stop();
  here.io.run_for(std::chrono::milliseconds(200));

  const Figures& f = here.figures;
  std::FILE* file = std::fopen((options.out + "." + std::to_string(index)).c_str(), "w");
  if (file == nullptr) return 1;
  std::ostringstream text;
  text << "figures games=" << f.games_up << " sent=" << f.sent << " answered=" << f.answered
       << " refused=" << f.refused << " cpu=" << f.cpu_seconds << " window=" << f.window_seconds
       << "\nbuckets";
  for (std::size_t i = 0; i < kBuckets; ++i) {
    if (f.buckets[i] != 0) text << ' ' << i << ':' << f.buckets[i];
  }
  text << '\n';
  std::fputs(text.str().c_str(), file);
  return std::fclose(file) == 0 ? 0 : 1;
}

bool ReadOption(const std::string& argument, const std::string& name, double& out) {
  if (argument.rfind(name + "=", 0) != 0) return false;
  out = std::stod(argument.substr(name.size() + 1));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  double number = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--kind=relay") {
      options.relay = true;
    } else if (argument == "--kind=server") {
      options.relay = false;
    } else if (argument.rfind("--out=", 0) == 0) {
      options.out = argument.substr(6);
    } else if (argument.rfind("--ports=", 0) == 0) {
      std::istringstream list(argument.substr(8));
      for (std::string port; std::getline(list, port, ',');) {
        options.ports.push_back(static_cast<unsigned short>(std::stoi(port)));
      }
    } else if (ReadOption(argument, "--games", number)) {
      options.games = static_cast<int>(number);
    } else if (ReadOption(argument, "--processes", number)) {
      options.processes = std::max(1, static_cast<int>(number));
    } else if (ReadOption(argument, "--warm-up", number)) {
      options.warm_up = number;
    } else if (ReadOption(argument, "--seconds", number)) {
      options.seconds = number;
    } else if (ReadOption(argument, "--interval", number)) {
      options.interval = number;
    } else {
      std::cerr << "tumbrix_server_load: bad option " << argument << "\n";
      return 2;
    }
  }
  if (options.ports.empty() || options.games <= 0 || options.out.empty()) {
    std::cerr << "tumbrix_server_load: --ports, --games and --out are needed\n";
    return 2;
  }
  // One process for each share; each reads its own byte from the shared standard input, which
  // the run writes once for each.
  std::vector<pid_t> children;
  for (int k = 0; k < options.processes; ++k) {
    const int share = options.games / options.processes + (k < options.games % options.processes);
    const pid_t child = fork();
    if (child == 0) {
      return RunShare(options, share, k);
    }
    children.push_back(child);
  }
  int worst = 0;
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) worst = 1;
  }
  return worst;
}
