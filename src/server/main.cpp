// tumbrix-server: the game server for playing a friend online.
#include <sys/resource.h>

#include <iostream>

#include "server/seat_keys.h"
#include "server/settings.h"
#include "server/web_server.h"

namespace {

// Descriptors beyond the connections: the listening socket, the log, the files being served.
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
  if (files != RLIM_INFINITY && files < settings.max_connections + kSpareDescriptors) {
    problems.push_back("max-connections (" + std::to_string(settings.max_connections) +
                       ") is more than the " + std::to_string(files) +
                       " open files this process may have");
  }
  if (outcome.check) {
    std::cout << SettingsSummary(settings);
    for (const std::string& problem : problems) std::cout << "problem: " << problem << '\n';
    std::cout << (problems.empty() ? "the settings are sound\n" : "the settings are not sound\n");
    return problems.empty() ? 0 : 1;
  }
  LogLine log = [](const std::string& line) {
    std::cerr << "tumbrix-server: " << line << std::endl;
  };
  for (const std::string& problem : problems) log("warning: " + problem);
  if (settings.secret.empty()) settings.secret = RandomSecret();
  const std::string address = settings.address;
  const std::string folder = settings.web_folder;
  const std::string endpoint = settings.endpoint;
  WebServer server(std::move(settings), log);
  if (!server.Listen()) return 1;
  const std::string host = address.find(':') != std::string::npos ? '[' + address + ']' : address;
  // A line of its own, flushed at once: scripts and tests read the port from it.
  std::cout << "tumbrix-server: serving " << folder << " at http://" << host << ':' << server.port()
            << "/ (WebSocket " << endpoint << ")" << std::endl;
  server.Run();
  return 0;
}
