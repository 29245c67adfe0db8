// A server of several worker processes on one port. Each room lives on one worker, named by a
// hex digit of its code right after the room prefix; a worker that accepts a connection for a
// room of another hands it over, with the request it read, through a Unix socket made before
// the workers were forked. A supervisor starts the workers, starts again one that ends, and
// ends them all on SIGTERM. Their counts meet in memory shared among them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/lobby.h"
#include "server/settings.h"
#include "server/worker_place.h"

namespace tumbrix::server {

struct ServerCounts {
  LobbyCounts lobby;
  std::size_t connections = 0;
  // Connections handed to the worker of their room.
  std::uint64_t hand_overs = 0;
};

// Each worker's counts, in memory mapped before the fork and shared by all of them.
class SharedCounts {
 public:
  explicit SharedCounts(unsigned workers);
  ~SharedCounts();
  SharedCounts(const SharedCounts&) = delete;
  SharedCounts& operator=(const SharedCounts&) = delete;

  void Publish(unsigned worker, const ServerCounts& counts);
  // At once, not only at the next publishing: a hand-over is counted as it happens.
  void PublishHandOvers(unsigned worker, std::uint64_t hand_overs);
  ServerCounts Of(unsigned worker) const;
  // All workers' counts added up, the asking worker's own as it gives them now.
  ServerCounts Sum(unsigned asking, const ServerCounts& own) const;

 private:
  struct Slot {
    std::atomic<std::uint64_t> rooms, seats_here, seats_away, games, moves, refusals, connections,
        hand_overs;
  };
  Slot* slots_ = nullptr;
  unsigned workers_ = 0;
};

// The Unix sockets that carry connections from one worker to another: one a worker, its
// receiving end read by that worker only, its sending end written by all the others.
class HandOverChannels {
 public:
  explicit HandOverChannels(unsigned workers);
  ~HandOverChannels();
  HandOverChannels(const HandOverChannels&) = delete;
  HandOverChannels& operator=(const HandOverChannels&) = delete;

  int receiving(unsigned worker) const { return ends_[worker].receiving; }
  std::vector<int> sending() const;
  // In a worker's process: closes the ends it never uses, the other workers' receiving ends.
  void KeepFor(unsigned worker);

 private:
  struct Ends {
    int receiving = -1;
    int sending = -1;
  };
  std::vector<Ends> ends_;
};

// The most a hand-over carries beside the descriptor: the request and what came after it.
inline constexpr std::size_t kLongestHandOver = 16384;

// Sends a connection and the bytes already read from it, never waiting: false (with the
// reason) when the channel is full or fails. The caller still owns and closes `socket`.
bool SendConnection(int channel, int socket, std::string_view bytes, std::string& why);

enum class Received { Connection, Nothing, Fault };
// One hand-over, never waiting: Nothing when none is queued; Fault (with the reason, and no
// descriptor kept) when it is not a whole one.
Received ReceiveConnection(int channel, std::string& bytes, int& socket, std::string& why);

// Runs `count` workers, each `work(index)` in a child process of its own, whose status it
// ends with. A worker that ends is started again (after a pause when it ended at once); SIGTERM
// or SIGINT ends them all and returns 0.
int Supervise(unsigned count, const std::function<int(unsigned)>& work, const LogLine& log);

}  // namespace tumbrix::server
