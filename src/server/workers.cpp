#include "server/workers.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tumbrix::server {

namespace {

// The bytes of hand-overs waiting for one worker (the kernel may hold it to its own most,
// net.core.wmem_max): enough for a crowd of requests at once, little enough that a stuck
// worker holds no more than this of the others'.
constexpr int kHandOverQueueBytes = 256 << 10;
// A worker that ends sooner than this after its start is started again only after as long.
constexpr auto kShortestLife = std::chrono::seconds(1);
// After SIGTERM, the time the workers have to end before they are killed.
constexpr auto kStopPatience = std::chrono::seconds(10);

std::string Describe(int status) {
  if (WIFEXITED(status)) return "with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "oddly";
}

}  // namespace

SharedCounts::SharedCounts(unsigned workers) : workers_(workers) {
  void* memory = mmap(nullptr, sizeof(Slot) * workers, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("cannot map the shared counts");
  slots_ = static_cast<Slot*>(memory);
  for (unsigned i = 0; i < workers; ++i) new (&slots_[i]) Slot{};
}

SharedCounts::~SharedCounts() { munmap(slots_, sizeof(Slot) * workers_); }

void SharedCounts::Publish(unsigned worker, const ServerCounts& counts) {
  Slot& slot = slots_[worker];
  slot.rooms.store(counts.lobby.rooms, std::memory_order_relaxed);
  slot.seats_here.store(counts.lobby.seats_here, std::memory_order_relaxed);
  slot.seats_away.store(counts.lobby.seats_away, std::memory_order_relaxed);
  slot.games.store(counts.lobby.games, std::memory_order_relaxed);
  slot.moves.store(counts.lobby.moves, std::memory_order_relaxed);
  slot.refusals.store(counts.lobby.refusals, std::memory_order_relaxed);
  slot.connections.store(counts.connections, std::memory_order_relaxed);
  slot.hand_overs.store(counts.hand_overs, std::memory_order_relaxed);
}

void SharedCounts::PublishHandOvers(unsigned worker, std::uint64_t hand_overs) {
  slots_[worker].hand_overs.store(hand_overs, std::memory_order_relaxed);
}

ServerCounts SharedCounts::Of(unsigned worker) const {
  const Slot& slot = slots_[worker];
  ServerCounts counts;
  counts.lobby.rooms = slot.rooms.load(std::memory_order_relaxed);
  counts.lobby.seats_here = slot.seats_here.load(std::memory_order_relaxed);
  counts.lobby.seats_away = slot.seats_away.load(std::memory_order_relaxed);
  counts.lobby.games = slot.games.load(std::memory_order_relaxed);
  counts.lobby.moves = slot.moves.load(std::memory_order_relaxed);
  counts.lobby.refusals = slot.refusals.load(std::memory_order_relaxed);
  counts.connections = slot.connections.load(std::memory_order_relaxed);
  counts.hand_overs = slot.hand_overs.load(std::memory_order_relaxed);
  return counts;
}

ServerCounts SharedCounts::Sum(unsigned asking, const ServerCounts& own) const {
  ServerCounts sum;
  for (unsigned i = 0; i < workers_; ++i) {
    const ServerCounts one = i == asking ? own : Of(i);
    sum.lobby.rooms += one.lobby.rooms;
    sum.lobby.seats_here += one.lobby.seats_here;
    sum.lobby.seats_away += one.lobby.seats_away;
    sum.lobby.games += one.lobby.games;
    sum.lobby.moves += one.lobby.moves;
    sum.lobby.refusals += one.lobby.refusals;
    sum.connections += one.connections;
    sum.hand_overs += one.hand_overs;
  }
  return sum;
}

HandOverChannels::HandOverChannels(unsigned workers) : ends_(workers) {
  for (Ends& ends : ends_) {
    std::array<int, 2> pair{};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair.data()) != 0) {
      throw std::runtime_error(std::string("cannot make a hand-over channel: ") +
                               std::strerror(errno));
    }
    ends.receiving = pair[0];
    ends.sending = pair[1];
    setsockopt(ends.sending, SOL_SOCKET, SO_SNDBUF, &kHandOverQueueBytes,
               sizeof kHandOverQueueBytes);
  }
}

HandOverChannels::~HandOverChannels() {
  for (const Ends& ends : ends_) {
    if (ends.receiving >= 0) close(ends.receiving);
    if (ends.sending >= 0) close(ends.sending);
  }
}

std::vector<int> HandOverChannels::sending() const {
  std::vector<int> ends;
  for (const Ends& e : ends_) ends.push_back(e.sending);
  return ends;
}

void HandOverChannels::KeepFor(unsigned worker) {
  for (unsigned i = 0; i < ends_.size(); ++i) {
    if (i == worker || ends_[i].receiving < 0) continue;
    close(ends_[i].receiving);
    ends_[i].receiving = -1;
  }
}

bool SendConnection(int channel, int socket, std::string_view bytes, std::string& why) {
  if (bytes.empty() || bytes.size() > kLongestHandOver) {
    why = "no request, or one too long to hand over";
    return false;
  }
  iovec data{const_cast<char*>(bytes.data()), bytes.size()};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &socket, sizeof(int));
  while (true) {
    if (sendmsg(channel, &message, MSG_DONTWAIT | MSG_NOSIGNAL) ==
        static_cast<ssize_t>(bytes.size())) {
      return true;
    }
    if (errno == EINTR) continue;
    why = errno == EAGAIN || errno == EWOULDBLOCK ? "its queue is full" : std::strerror(errno);
    return false;
  }
}

Received ReceiveConnection(int channel, std::string& bytes, int& socket, std::string& why) {
  // One byte more than a hand-over may carry: a longer one shows as cut.
  bytes.resize(kLongestHandOver + 1);
  iovec data{bytes.data(), bytes.size()};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  ssize_t got = -1;
  do {
    got = recvmsg(channel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Received::Nothing;
    why = std::strerror(errno);
    return Received::Fault;
  }
  socket = -1;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int received = -1;
      std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
      if (socket < 0) {
        socket = received;
      } else {
        close(received);
      }
    }
  }
  const bool cut = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
                   static_cast<std::size_t>(got) > kLongestHandOver;
  if (socket < 0 || cut || got == 0) {
    if (socket >= 0) close(socket);
    socket = -1;
    why = "a hand-over without its connection, or cut short";
    return Received::Fault;
  }
  bytes.resize(static_cast<std::size_t>(got));
  return Received::Connection;
}

namespace {

struct Worker {
  pid_t pid = 0;
  Clock::time_point started;
};

pid_t StartWorker(unsigned index, const std::function<int(unsigned)>& work,
                  const sigset_t& previous_mask) {
  const pid_t supervisor = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // A worker ends with its supervisor, however the supervisor ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != supervisor) _exit(1);
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  _exit(work(index));
}

}  // namespace

int Supervise(unsigned count, const std::function<int(unsigned)>& work, const LogLine& log) {
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGTERM);
  sigaddset(&watched, SIGINT);
  sigaddset(&watched, SIGCHLD);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &watched, &previous);

  std::vector<Worker> workers(count);
  auto start = [&](unsigned index) {
    workers[index].pid = StartWorker(index, work, previous);
    workers[index].started = Clock::now();
    if (workers[index].pid < 0) {
      log("cannot start worker " + std::to_string(index) + ": " + std::strerror(errno));
      workers[index].pid = 0;
    }
  };
  for (unsigned i = 0; i < count; ++i) start(i);

  bool stopping = false;
  Clock::time_point stop_deadline;
  while (true) {
    // Reap the workers that ended.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
      for (unsigned i = 0; i < count; ++i) {
        if (workers[i].pid != ended) continue;
        workers[i].pid = 0;
        if (!stopping) {
          log("worker " + std::to_string(i) + " ended " + Describe(status) + "; starting it again");
        }
      }
    }
    const auto now = Clock::now();
    bool waiting = false;
    if (stopping) {
      const bool all_ended =
          std::all_of(workers.begin(), workers.end(), [](const Worker& w) { return w.pid == 0; });
      if (all_ended) break;
      if (now >= stop_deadline) {
        for (const Worker& w : workers) {
          if (w.pid > 0) kill(w.pid, SIGKILL);
        }
      }
    } else {
      for (unsigned i = 0; i < count; ++i) {
        if (workers[i].pid != 0) continue;
        if (now - workers[i].started >= kShortestLife) {
          start(i);
        } else {
          waiting = true;
        }
      }
    }
    // Sleep until a signal, or until a pause or the patience runs out.
    timespec pause{0, 200 * 1000 * 1000};
    siginfo_t info{};
    const int signal_number = (waiting || stopping) ? sigtimedwait(&watched, &info, &pause)
                                                    : sigwaitinfo(&watched, &info);
    if ((signal_number == SIGTERM || signal_number == SIGINT) && !stopping) {
      log("stopping");
      stopping = true;
      stop_deadline = Clock::now() + kStopPatience;
      for (const Worker& w : workers) {
        if (w.pid > 0) kill(w.pid, SIGTERM);
      }
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return 0;
}

}  // namespace tumbrix::server
