// The server's settings: every limit and time-out, from a settings file, the command line and,
// for the secret only, the environment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tumbrix::server {

struct ServerSettings {
  std::string address = "127.0.0.1";
  int port = 8640;
  std::string web_folder = "build/web";
  std::string endpoint = "/play";
  std::string status_path = "/status";
  // The key of the seats' tokens and the records' proofs. Without one, the server draws its
  // own at start: its rooms then cannot be taken back after a restart.
  std::string secret;
  // A file whose first line is the secret, readable by no one but the server.
  std::string secret_file;
  // Hex digits that begin every room code of this server, so that a proxy in front of several
  // servers sends each room to the one that made it.
  std::string room_prefix;
  // Processes that share the port, each holding rooms of its own; 1 serves in this process.
  unsigned workers = 1;
  std::size_t max_message_bytes = 8192;
  double messages_per_second = 10;
  double message_burst = 30;
  std::size_t rooms_per_address = 20;
  std::size_t max_rooms = 20000;
  std::size_t max_connections = 50000;
  std::size_t max_queued_messages = 64;
  double handshake_seconds = 10;
  // With no frame from the client this long, the connection is dropped; a ping goes out halfway.
  double idle_seconds = 40;
  // A connection that takes no seat is dropped after this.
  double lobby_seconds = 60;
  double seat_grace_seconds = 120;
  double empty_room_seconds = 300;
  double idle_room_seconds = 4 * 3600;
  // Connections from these addresses are a proxy's: the client is the last X-Forwarded-For.
  std::vector<std::string> trusted_proxies;
};

struct SettingsOutcome {
  std::optional<ServerSettings> settings;
  // Set with no settings: what to print and the exit status (0 for --help).
  std::string message;
  int status = 0;
  // --check: judge the settings and stop.
  bool check = false;
};

// What is wrong with settings that were read well, one line each: a secret missing or too
// short, a web folder that is not one, limits that cannot all hold together.
std::vector<std::string> SettingsProblems(const ServerSettings& settings);
// Each setting as NAME = VALUE, the secret hidden.
std::string SettingsSummary(const ServerSettings& settings);

// Reads --config=FILE first, then the other options over it; the secret may also come from
// TUMBRIX_SERVER_SECRET, or from the file that secret-file names.
SettingsOutcome ReadSettings(int argc, char** argv);
std::string HelpText();

}  // namespace tumbrix::server
