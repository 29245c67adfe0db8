// tumbrix-server: the game server for playing a friend online.
#include <iostream>

#include "server/seat_keys.h"
#include "server/settings.h"
#include "server/web_server.h"

int main(int argc, char** argv) {
  using namespace tumbrix::server;
  SettingsOutcome outcome = ReadSettings(argc, argv);
  if (!outcome.settings) {
    (outcome.status == 0 ? std::cout : std::cerr) << outcome.message;
    return outcome.status;
  }
  ServerSettings settings = std::move(*outcome.settings);
  LogLine log = [](const std::string& line) {
    std::cerr << "tumbrix-server: " << line << std::endl;
  };
  if (settings.secret.empty()) {
    log("no secret set: this run draws its own, and its rooms cannot be taken back after a "
        "restart");
    settings.secret = RandomSecret();
  }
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
