// tumbrix-server: the game server for playing a friend online.
#include <sys/resource.h>
#include <unistd.h>

#include <iostream>
#include <optional>

#include "server/seat_keys.h"
#include "server/settings.h"
#include "server/web_server.h"
#include "server/workers.h"

namespace {

// Descriptors beyond the connections: the listening socket, the log, the files being served,
// the hand-over channels.
constexpr rlim_t kSpareDescriptors = 64;

// Raises the soft limit of open files to the hard one; the connections a process may hold.
rlim_t RaiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tumbrix::server;
  SettingsOutcome outcome = ReadSettings(argc, argv);
  if (!outcome.settings) {
    (outcome.status == 0 ? std::cout : std::cerr) << outcome.message;
    return outcome.status;
  }
  ServerSettings settings = std::move(*outcome.settings);
  std::vector<std::string> problems = SettingsProblems(settings);
  const rlim_t files = RaiseFileLimit();
  // Each worker holds its share of the connections, in a process of its own.
  const std::size_t connections_a_process = WorkerShare(settings.max_connections, settings.workers);
  if (files != RLIM_INFINITY && files < connections_a_process + kSpareDescriptors) {
    problems.push_back(
        (settings.workers > 1
             ? "a worker's share of max-connections (" + std::to_string(connections_a_process)
             : "max-connections (" + std::to_string(connections_a_process)) +
        ") is more than the " + std::to_string(files) + " open files this process may have");
  }
  if (outcome.check) {
    std::cout << SettingsSummary(settings);
    for (const std::string& problem : problems) std::cout << "problem: " << problem << '\n';
    std::cout << (problems.empty() ? "the settings are sound\n" : "the settings are not sound\n");
    return problems.empty() ? 0 : 1;
  }
  LogLine log = [](const std::string& line) {
    std::cerr << ("tumbrix-server: " + line + '\n') << std::flush;
  };
  for (const std::string& problem : problems) log("warning: " + problem);
  // Drawn before the workers are forked, so that all of them key the seats alike.
  if (settings.secret.empty()) settings.secret = RandomSecret();
  const std::string address = settings.address;
  const std::string host = address.find(':') != std::string::npos ? '[' + address + ']' : address;
  // A line of its own, flushed at once: scripts and tests read the port from it.
  auto say_serving = [&](unsigned short port) {
    std::cout << "tumbrix-server: serving " << settings.web_folder << " at http://" << host << ':'
              << port << "/ (WebSocket " << settings.endpoint << ")";
    if (settings.workers > 1) std::cout << " with " << settings.workers << " workers";
    std::cout << std::endl;
  };
  if (settings.workers == 1) {
    WebServer server(settings, log);
    if (!server.Listen()) return 1;
    say_serving(server.port());
    server.Run();
    return 0;
  }
  const std::optional<int> listener = OpenListener(settings, log);
  if (!listener) return 1;
  say_serving(PortOfListener(*listener));
  SharedCounts counts(settings.workers);
  HandOverChannels channels(settings.workers);
  const int status = Supervise(
      settings.workers,
      [&](unsigned index) {
        channels.KeepFor(index);
        LogLine worker_log = [index](const std::string& line) {
          // One write a line, so that the workers' lines never mix.
          std::cerr << ("tumbrix-server[" + std::to_string(index) + "]: " + line + '\n')
                    << std::flush;
        };
        WorkerLinks links{WorkerPlace(index, settings.workers, settings.room_prefix.size()),
                          *listener, channels.receiving(index), channels.sending(), &counts};
        WebServer server(WorkerSettings(settings, index), worker_log, links);
        if (!server.Listen()) return 1;
        worker_log("worker " + std::to_string(index) + " started as process " +
                   std::to_string(getpid()));
        server.Run();
        return 0;
      },
      log);
  close(*listener);
  return status;
}
