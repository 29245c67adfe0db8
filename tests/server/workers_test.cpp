// The real server with three workers on one port: connections handed to the worker of their
// room, a worker killed and started again, hostile requests and /status added up. Which worker
// accepts a connection is the kernel's choice; to know it, a test pauses the others (SIGSTOP),
// so that only one accepts, and waits on the status answer's count of hand-overs, never on
// time.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "rules/random_source.h"
#include "server/lobby.h"
#include "server/room_fixture.h"
#include "server/seat_keys.h"
#include "server/server_process.h"
#include "server/worker_place.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {
namespace {

namespace net = boost::asio;
using online::Presence;
using online::Seat;

constexpr char kSecret[] = "the workers' shared secret";
constexpr unsigned kWorkers = 3;

// A client address (as the trusted proxy on 127.0.0.1 names it) whose new rooms are made by
// the given worker.
std::string AddressOfWorker(unsigned worker, int skip = 0) {
  const server::WorkerPlace place(0, kWorkers, 0);
  for (int n = 1; n < 250; ++n) {
    const std::string address = "10.0.0." + std::to_string(n);
    if (place.WorkerOfAddress(server::AddressGroup(address)) == worker && skip-- == 0) {
      return address;
    }
  }
  ADD_FAILURE() << "no address for worker " << worker;
  return "10.0.0.1";
}

std::string Target(const std::string& room) { return "/play?room=" + room; }

// The room code a worker's rooms begin with, the rest of it one digit again and again.
std::string CodeOfWorker(char worker_digit, char rest = 'c') {
  return worker_digit + std::string(online::kRoomCodeLength - 1, rest);
}

char State(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// A raw upgrade request to the endpoint, as a client that does not go on sends it.
std::string UpgradeRequest(const std::string& target, const std::string& extra_headers = "") {
  return "GET " + target +
         " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
         extra_headers + "\r\n";
}

// A connection that sends bytes and reads what comes back until the server ends it.
class RawConnection {
 public:
  explicit RawConnection(unsigned short port) : socket_(io_) {
    boost::system::error_code error;
    socket_.connect({net::ip::make_address("127.0.0.1"), port}, error);
    EXPECT_FALSE(error) << error.message();
    // A guard against a hang: the server ends every connection here well before.
    const timeval bound{static_cast<time_t>(kAnswerBound.count()), 0};
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  }
  void Send(const std::string& bytes) {
    boost::system::error_code error;
    net::write(socket_, net::buffer(bytes), error);
  }
  // The answer's head, "" when the connection ends (or the guard runs out) first.
  std::string Head() {
    std::string text;
    boost::system::error_code error;
    net::read_until(socket_, net::dynamic_buffer(text), "\r\n\r\n", error);
    return error ? "" : text;
  }
  // Whether the server ended the connection (rather than the guard running out).
  bool EndedByServer() {
    std::array<char, 256> chunk{};
    while (true) {
      const ssize_t got = ::recv(socket_.native_handle(), chunk.data(), chunk.size(), 0);
      if (got > 0) continue;
      return got == 0 || errno == ECONNRESET;
    }
  }

 private:
  net::io_context io_;
  net::ip::tcp::socket socket_;
};

bool Switched(const std::string& head) { return head.rfind("HTTP/1.1 101", 0) == 0; }

class WorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(scratch_ / "web");
    server_ = std::make_unique<ServerProcess>(
        scratch_,
        With({"--workers=" + std::to_string(kWorkers), "--trusted-proxy=127.0.0.1",
              "--rooms-per-address=3", "--handshake-seconds=4"}),
        kSecret);
    ASSERT_TRUE(WaitFor([&] { return WorkerPids().size() == kWorkers; })) << server_->Log();
  }
  void TearDown() override {
    for (unsigned worker = 0; worker < kWorkers; ++worker) Continue(worker);
    if (server_) {
      EXPECT_TRUE(server_->Stop());
    }
  }

  unsigned short port() const { return server_->port(); }

  // Each worker's process, the latest started, from the log.
  std::map<unsigned, pid_t> WorkerPids() const {
    std::map<unsigned, pid_t> pids;
    const std::string log = server_->Log();
    const std::regex started(R"(worker ([0-9]+) started as process ([0-9]+))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), started);
         it != std::sregex_iterator(); ++it) {
      pids[static_cast<unsigned>(std::stoul((*it)[1]))] = std::stoi((*it)[2]);
    }
    return pids;
  }

  // Pauses workers until Continue: only the others accept connections meanwhile.
  void Pause(std::initializer_list<unsigned> workers) {
    for (const unsigned worker : workers) {
      const pid_t pid = WorkerPids().at(worker);
      ASSERT_EQ(::kill(pid, SIGSTOP), 0);
      ASSERT_TRUE(WaitFor([&] { return State(pid) == 'T'; })) << "worker " << worker;
      paused_.insert(worker);
    }
  }
  void Continue(unsigned worker) {
    if (paused_.erase(worker) != 0) ::kill(WorkerPids().at(worker), SIGCONT);
  }
  // Waits until the workers have handed over `count` connections in all.
  void ExpectHandOvers(long count) {
    EXPECT_TRUE(WaitFor([&] { return server_->Status("hand_overs") == count; }))
        << "hand-overs: " << server_->Status("hand_overs");
  }

  // A client made while only `acceptor` runs: the others, its room's worker among them, are
  // paused until it has handed the connection over.
  template <typename Make>
  auto ThroughAHandOver(unsigned acceptor, Make make) {
    std::vector<unsigned> others;
    for (unsigned w = 0; w < kWorkers; ++w) {
      if (w != acceptor) others.push_back(w);
    }
    const long before = server_->Status("hand_overs");
    for (const unsigned w : others) Pause({w});
    auto made = std::async(std::launch::async, make);
    ExpectHandOvers(before + 1);
    for (const unsigned w : others) Continue(w);
    return made.get();
  }

  ScratchFolder scratch_;
  std::unique_ptr<ServerProcess> server_;
  std::set<unsigned> paused_;
};

TEST_F(WorkersTest, ACreateAndAJoinLandingOnOtherWorkersPlayAWholeGameOnTheRoomsWorker) {
  RoomPair pair;
  pair.first = ThroughAHandOver(0, [&] { return CreateRoom(port(), AddressOfWorker(1)); });
  const std::string room = pair.first.welcome.room;
  // The room's code names the worker of its creator's address.
  EXPECT_EQ(room[0], '1') << room;
  EXPECT_TRUE(online::IsRoomCode(room));
  pair.second = ThroughAHandOver(2, [&] {
    SeatedClient seated;
    seated.client = std::make_unique<PlayClient>(port(), AddressOfWorker(0), Target(room));
    seated.client->Send(online::JoinRoom{room});
    seated.welcome = seated.client->ExpectWelcome();
    seated.last = seated.client->ExpectState();
    return seated;
  });
  pair.first.last = pair.first.client->ExpectState();
  EXPECT_EQ(pair.first.last.presence, (std::array{Presence::Here, Presence::Here}));

  online::OnlineGame local = LocalGame(pair.first.last);
  RandomGenerator pick(0.618);
  while (!local.Over()) {
    PlayAndCheck(pair, local, LegalPit(local, static_cast<int>(pick.NextUniform() * 14)));
  }
  const std::string log = server_->Log();
  const std::string start = room.substr(0, 8);
  EXPECT_NE(log.find("tumbrix-server[1]: room " + start + " created by " + AddressOfWorker(1)),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("tumbrix-server[1]: room " + start + " joined by " + AddressOfWorker(0)),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(room), std::string::npos);
  EXPECT_EQ(log.find(pair.first.welcome.token), std::string::npos);
  EXPECT_EQ(log.find(pair.second.welcome.token), std::string::npos);
}

TEST_F(WorkersTest, AKilledWorkerIsStartedAgainAndItsGamesComeBackFromTheRecords) {
  // A room on worker 2 and one on worker 0, which goes on meanwhile.
  std::array<RoomPair, 2> rooms;
  std::array<std::optional<online::OnlineGame>, 2> games;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    const std::string address = AddressOfWorker(i == 0 ? 2 : 0);
    rooms[i].first = CreateRoom(port(), address);
    const std::string room = rooms[i].first.welcome.room;
    rooms[i].second.client = std::make_unique<PlayClient>(port(), address, Target(room));
    rooms[i].second.client->Send(online::JoinRoom{room});
    rooms[i].second.welcome = rooms[i].second.client->ExpectWelcome();
    rooms[i].second.last = rooms[i].second.client->ExpectState();
    rooms[i].first.last = rooms[i].first.client->ExpectState();
    games[i] = LocalGame(rooms[i].first.last);
  }
  ASSERT_EQ(rooms[0].first.welcome.room[0], '2');
  ASSERT_EQ(rooms[1].first.welcome.room[0], '0');
  RandomGenerator pick(0.29);
  auto play = [&](std::size_t i) {
    PlayAndCheck(rooms[i], *games[i],
                 LegalPit(*games[i], static_cast<int>(pick.NextUniform() * 14)));
  };
  for (int move = 0; move < 4; ++move) {
    play(0);
    play(1);
  }

  const pid_t killed = WorkerPids().at(2);
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  EXPECT_TRUE(rooms[0].first.client->WaitForClose());
  EXPECT_TRUE(rooms[0].second.client->WaitForClose());
  // The other worker's room heard nothing of it.
  play(1);
  ASSERT_TRUE(WaitFor([&] { return WorkerPids().at(2) != killed; })) << server_->Log();
  EXPECT_NE(server_->Log().find("worker 2 ended killed by signal 9; starting it again"),
            std::string::npos);

  // Both players come back with their records, to the restarted worker.
  for (SeatedClient* seated : {&rooms[0].first, &rooms[0].second}) {
    seated->client =
        std::make_unique<PlayClient>(port(), AddressOfWorker(1), Target(seated->welcome.room));
    seated->client->Send(online::ResumeSeat{seated->welcome.room, seated->welcome.seat,
                                            seated->welcome.token, seated->last.record});
    EXPECT_EQ(seated->client->ExpectWelcome().seat, seated->welcome.seat);
    seated->last = seated->client->ExpectState();
  }
  rooms[0].first.last = rooms[0].first.client->ExpectState();
  EXPECT_EQ(rooms[0].first.last.presence, (std::array{Presence::Here, Presence::Here}));
  EXPECT_EQ(rooms[0].first.last.record.moves, games[0]->moves());
  while (!games[0]->Over()) play(0);
  EXPECT_NE(server_->Log().find("tumbrix-server[2]: room " +
                                rooms[0].first.welcome.room.substr(0, 8) + " taken back"),
            std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return server_->Status("rooms") == 2; }));
}

TEST_F(WorkersTest, TheStatusAnswerAddsUpEveryWorkersCounts) {
  std::vector<RoomPair> rooms;
  for (unsigned worker = 0; worker < kWorkers; ++worker) {
    RoomPair pair;
    pair.first = CreateRoom(port(), AddressOfWorker(worker));
    EXPECT_EQ(pair.first.welcome.room[0], "012"[worker]);
    rooms.push_back(std::move(pair));
  }
  // Whichever worker answers, it counts the others' rooms too.
  EXPECT_TRUE(WaitFor([&] {
    return server_->Status("rooms") == 3 && server_->Status("seats_here") == 3 &&
           server_->Status("games") == 3;
  })) << server_->Status("rooms");
  // Each worker gives its counts within a second: then every answer has them all.
  EXPECT_TRUE(WaitFor([&] {
    for (int asked = 0; asked < 6; ++asked) {
      if (server_->Status("rooms") != 3) return false;
    }
    return true;
  }));
  rooms.pop_back();
  EXPECT_TRUE(WaitFor([&] { return server_->Status("seats_away") == 1; }));
}

// Hostile requests against workers; after each, a room on every worker still plays.
struct HostileCase {
  std::string name;
  std::function<std::string(WorkersTest&, unsigned short)> act;
  std::string expected;
};
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class WorkersHostile : public WorkersTest, public ::testing::WithParamInterface<HostileCase> {
 public:
  using WorkersTest::Continue;
  using WorkersTest::ExpectHandOvers;
  using WorkersTest::Pause;
  ServerProcess& server() { return *server_; }
  // The hand-overs refused so far, by the log.
  long RefusedHandOvers() const {
    const std::string log = server_->Log();
    long count = 0;
    for (auto at = log.find("queue is full"); at != std::string::npos;
         at = log.find("queue is full", at + 1)) {
      ++count;
    }
    return count;
  }
};

// A seat of a room the test brings back with the server's own secret, its code as given.
SeatedClient BroughtBack(unsigned short port, const std::string& room, Seat seat) {
  const server::SeatKeys keys(kSecret);
  online::GameRecord record;
  record.seq = 3;
  record.game = 1;
  record.seed = 12345;
  record.stones = 3;
  record.next_stones = 3;
  record.joined = true;
  record.proof = keys.Proof(room, record);
  SeatedClient seated;
  seated.client = std::make_unique<PlayClient>(port, "", Target(room));
  seated.client->Send(online::ResumeSeat{room, seat, keys.Token(room, seat), record});
  seated.welcome = seated.client->ExpectWelcome();
  seated.last = seated.client->ExpectState();
  return seated;
}

const std::vector<HostileCase>& HostileCases() {
  static const std::vector<HostileCase> cases = {
      {"oversized_request_head",
       [](WorkersTest&, unsigned short port) {
         RawConnection raw(port);
         raw.Send(UpgradeRequest(Target(CodeOfWorker('1')),
                                 "X-Pad: " + std::string(20000, 'a') + "\r\n"));
         return std::string(Switched(raw.Head()) ? "switched" : "closed");
       },
       "closed"},
      {"slow_request_head",
       [](WorkersTest&, unsigned short port) {
         RawConnection raw(port);
         const std::string request = UpgradeRequest(Target(CodeOfWorker('2')));
         raw.Send(request.substr(0, request.size() / 2));
         // The rest never comes: the server ends it after the handshake time.
         return std::string(raw.EndedByServer() ? "ended" : "kept");
       },
       "ended"},
      {"code_naming_no_worker",
       [](WorkersTest& test, unsigned short port) {
         // Digit f names no worker of three: its room goes to worker 15 % 3 = 0.
         const std::string room = CodeOfWorker('f', '9');
         SeatedClient first = BroughtBack(port, room, Seat::First);
         SeatedClient second = BroughtBack(port, room, Seat::Second);
         const std::string log = static_cast<WorkersHostile&>(test).server().Log();
         const bool on_zero = log.find("tumbrix-server[0]: room " + room.substr(0, 8) +
                                       " taken back") != std::string::npos;
         return std::string(on_zero && second.welcome.seat == Seat::Second ? "on worker 0"
                                                                           : "lost: " + log);
       },
       "on worker 0"},
      {"many_hand_overs_at_once",
       [](WorkersTest& test, unsigned short port) {
         auto& t = static_cast<WorkersHostile&>(test);
         const long before = t.server().Status("hand_overs");
         t.Pause({1, 2});
         // Worker 0 alone accepts them all, and hands each to its paused worker.
         std::vector<std::unique_ptr<RawConnection>> raws;
         for (int i = 0; i < 90; ++i) {
           raws.push_back(std::make_unique<RawConnection>(port));
           raws.back()->Send(UpgradeRequest(Target(CodeOfWorker(i % 2 == 0 ? '1' : '5'))));
         }
         t.ExpectHandOvers(before + 90);
         t.Continue(1);
         t.Continue(2);
         int switched = 0;
         for (auto& raw : raws) switched += Switched(raw->Head()) ? 1 : 0;
         return std::to_string(switched) + " switched";
       },
       "90 switched"},
      {"full_hand_over_queue",
       [](WorkersTest& test, unsigned short port) {
         auto& t = static_cast<WorkersHostile&>(test);
         // A connection a hand-over: more than this test process may have by default.
         rlimit files{};
         ::getrlimit(RLIMIT_NOFILE, &files);
         files.rlim_cur = files.rlim_max;
         ::setrlimit(RLIMIT_NOFILE, &files);
         const long before = t.server().Status("hand_overs");
         t.Pause({1, 2});
         // Worker 0 hands connections to paused worker 1 until its queue is full; the ones
         // over it are closed, and worker 0 goes on at once.
         std::vector<std::unique_ptr<RawConnection>> raws;
         constexpr int kBatch = 100;
         while (t.RefusedHandOvers() == 0 && raws.size() < 20000 - 200) {
           for (int i = 0; i < kBatch; ++i) {
             raws.push_back(std::make_unique<RawConnection>(port));
             raws.back()->Send(UpgradeRequest(Target(CodeOfWorker('1'))));
           }
           const long sent = static_cast<long>(raws.size());
           if (!WaitFor([&] {
                 return t.server().Status("hand_overs") - before + t.RefusedHandOvers() == sent;
               })) {
             return std::string("lost track of the hand-overs");
           }
         }
         const long queued = t.server().Status("hand_overs") - before;
         t.Continue(1);
         t.Continue(2);
         long switched = 0;
         long closed = 0;
         for (auto& raw : raws) (Switched(raw->Head()) ? switched : closed) += 1;
         return std::string(switched == queued && closed == t.RefusedHandOvers() && closed > 0
                                ? "the queued switched, the ones over it closed"
                                : std::to_string(switched) + " of " + std::to_string(queued) +
                                      " queued switched, " + std::to_string(closed) + " closed");
       },
       "the queued switched, the ones over it closed"},
      {"create_on_a_connection_for_another_workers_room",
       [](WorkersTest&, unsigned short port) {
         // The address's rooms are worker 1's to count; the query sends it to worker 2.
         PlayClient client(port, AddressOfWorker(1), Target(CodeOfWorker('2')));
         client.Send(online::CreateRoom{});
         return std::string(online::ErrorName(client.ExpectRefusal().code));
       },
       "bad_message"},
      {"rooms_per_address_over_several_connections",
       [](WorkersTest&, unsigned short port) {
         // Each create from a connection of its own, accepted by whichever worker: all are
         // counted by the address's one worker.
         const std::string address = AddressOfWorker(2, 1);
         std::vector<SeatedClient> held;
         for (int i = 0; i < 3; ++i) held.push_back(CreateRoom(port, address));
         PlayClient fourth(port, address);
         fourth.Send(online::CreateRoom{});
         return std::string(online::ErrorName(fourth.ExpectRefusal().code));
       },
       "too_many_rooms"},
  };
  return cases;
}

TEST_P(WorkersHostile, IsRefusedAndEveryWorkerGoesOnServing) {
  EXPECT_EQ(GetParam().act(*this, port()), GetParam().expected);
  for (unsigned worker = 0; worker < kWorkers; ++worker) {
    RoomPair pair;
    pair.first = CreateRoom(port(), AddressOfWorker(worker));
    const std::string room = pair.first.welcome.room;
    pair.second.client = std::make_unique<PlayClient>(port(), "", Target(room));
    pair.second.client->Send(online::JoinRoom{room});
    pair.second.welcome = pair.second.client->ExpectWelcome();
    pair.second.last = pair.second.client->ExpectState();
    pair.first.last = pair.first.client->ExpectState();
    online::OnlineGame local = LocalGame(pair.first.last);
    PlayAndCheck(pair, local, LegalPit(local));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkersHostile, ::testing::ValuesIn(HostileCases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace tumbrix::testing
