#include "server/settings.h"

#include "online/protocol.h"
#include "server/worker_place.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

namespace tumbrix::server {

namespace {

constexpr std::string_view kSecretVariable = "TUMBRIX_SERVER_SECRET";
constexpr std::size_t kShortestSecret = 16;
// Room codes keep at least 96 random bits of their 128: the prefix and the worker's digit
// take 8 hex digits at most.
constexpr std::size_t kLongestRoomPrefix = 8;
// A room's worker is one hex digit of its code.
constexpr unsigned kMostWorkers = 16;

struct Option {
  std::string_view name;
  std::string help;
  std::function<bool(ServerSettings&, const std::string&)> set;
  // The setting's value as the help shows it; empty for none.
  std::function<std::string(const ServerSettings&)> show;
};

template <typename T>
bool ReadNumber(const std::string& text, T& out, T lowest, T highest) {
  std::istringstream in(text);
  T value{};
  if (!(in >> value) || !in.eof() || value < lowest || value > highest) return false;
  out = value;
  return true;
}

template <typename T>
std::string Shown(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

template <typename T>
Option Number(std::string_view name, std::string help, T ServerSettings::*field, T lowest,
              T highest) {
  return {name, std::move(help),
          [=](ServerSettings& s, const std::string& v) {
            return ReadNumber(v, s.*field, lowest, highest);
          },
          [=](const ServerSettings& s) { return Shown(s.*field); }};
}

Option Seconds(std::string_view name, std::string help, double ServerSettings::*field) {
  return Number(name, std::move(help), field, 0.01, 30.0 * 86400);
}

Option Text(std::string_view name, std::string help, std::string ServerSettings::*field) {
  return {name, std::move(help),
          [=](ServerSettings& s, const std::string& v) {
            s.*field = v;
            return !v.empty();
          },
          [=](const ServerSettings& s) { return s.*field; }};
}

bool IsHexDigits(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::vector<Option> Options() {
  using S = ServerSettings;
  return {
      Text("address", "address to listen on; 0.0.0.0 or :: for every network", &S::address),
      Number("port", "port of the page and the WebSocket endpoint; 0 picks a free one", &S::port, 0,
             65535),
      Text("web-folder", "folder served as static files", &S::web_folder),
      Text("endpoint", "path of the WebSocket endpoint", &S::endpoint),
      Text("status-path", "path of the status answer", &S::status_path),
      {"secret",
       "key of the seats' tokens, at least " + std::to_string(kShortestSecret) +
           " characters (better: secret-file)",
       [](ServerSettings& s, const std::string& v) {
         s.secret = v;
         return v.size() >= kShortestSecret;
       },
       [](const ServerSettings&) { return std::string(); }},
      Text("secret-file", "file whose first line is the secret; no one else may read it",
           &S::secret_file),
      {"room-prefix",
       "hex digits that begin this server's room codes, for a proxy to route by (" +
           std::to_string(kLongestRoomPrefix) + " at most, " +
           std::to_string(kLongestRoomPrefix - 1) + " with workers)",
       [](ServerSettings& s, const std::string& v) {
         s.room_prefix = v;
         return v.size() <= kLongestRoomPrefix && IsHexDigits(v);
       },
       [](const ServerSettings& s) { return s.room_prefix; }},
      Number("workers",
             "processes sharing the port, each with rooms of its own (at most " +
                 std::to_string(kMostWorkers) +
                 "); max-rooms and max-connections are shared out among them",
             &S::workers, 1u, kMostWorkers),
      Number("max-message-bytes",
             "largest message from a client, at least " +
                 std::to_string(online::kLongestClientMessage),
             &S::max_message_bytes, online::kLongestClientMessage, std::size_t{1} << 20),
      Number("messages-per-second", "messages a second from one connection, on average",
             &S::messages_per_second, 0.1, 1e6),
      Number("message-burst", "messages one connection may send at once", &S::message_burst, 1.0,
             1e6),
      Number("rooms-per-address", "rooms held at once for one client address, an IPv6 /64 as one",
             &S::rooms_per_address, std::size_t{1}, std::size_t{1000000}),
      Number("max-rooms", "rooms held at once", &S::max_rooms, std::size_t{1},
             std::size_t{10000000}),
      Number("max-connections", "connections at once", &S::max_connections, std::size_t{1},
             std::size_t{10000000}),
      Number("max-queued-messages", "messages waiting for a slow client before it is dropped",
             &S::max_queued_messages, std::size_t{4}, std::size_t{100000}),
      Seconds("handshake-seconds", "time for a request or a WebSocket handshake",
              &S::handshake_seconds),
      Seconds("idle-seconds", "silence before a connection is dropped, pinged halfway",
              &S::idle_seconds),
      Seconds("lobby-seconds", "time a connection may stay without a seat", &S::lobby_seconds),
      Seconds("seat-grace-seconds", "time a dropped player's seat is held", &S::seat_grace_seconds),
      Seconds("empty-room-seconds", "time a room lasts with both seats empty",
              &S::empty_room_seconds),
      Seconds("idle-room-seconds", "time a room lasts with nothing played", &S::idle_room_seconds),
      {"trusted-proxy", "address of a reverse proxy whose X-Forwarded-For is believed (repeatable)",
       [](ServerSettings& s, const std::string& v) {
         s.trusted_proxies.push_back(v);
         return !v.empty();
       },
       [](const ServerSettings&) { return std::string(); }},
  };
}

bool Apply(ServerSettings& settings, std::string_view name, const std::string& value,
           std::string& error) {
  for (const Option& option : Options()) {
    if (option.name != name) continue;
    if (option.set(settings, value)) return true;
    error = "bad value for " + std::string(name);
    return false;
  }
  error = "unknown setting " + std::string(name);
  return false;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool ReadableByOthers(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IROTH) != 0;
}

bool ReadFile(ServerSettings& settings, const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read settings file " + path;
    return false;
  }
  const std::string secret_before = settings.secret;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos ||
        !Apply(settings, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), error)) {
      if (equals == std::string::npos) error = "expected name = value";
      error = path + ':' + std::to_string(number) + ": " + error;
      return false;
    }
  }
  if (settings.secret != secret_before && ReadableByOthers(path)) {
    error = path + " holds the secret and anyone may read it: name a secret-file instead";
    return false;
  }
  return true;
}

bool ReadSecretFile(ServerSettings& settings, std::string& error) {
  const std::string& path = settings.secret_file;
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the secret file " + path;
    return false;
  }
  if (ReadableByOthers(path)) {
    error = "the secret file " + path + " is readable by anyone";
    return false;
  }
  std::string line;
  std::getline(in, line);
  line = Trim(line);
  if (line.size() < kShortestSecret) {
    error = "the secret in " + path + " is shorter than " + std::to_string(kShortestSecret) +
            " characters";
    return false;
  }
  settings.secret = line;
  return true;
}

}  // namespace

std::string HelpText() {
  std::string text =
      "Usage: tumbrix-server [--config=FILE] [--NAME=VALUE]...\n"
      "The game server for playing a friend online: serves the page's folder and the\n"
      "WebSocket endpoint on one port.\n\n"
      "  --config=FILE  read settings from FILE, one 'NAME = VALUE' a line, # for comments;\n"
      "                 options on the command line override it\n"
      "  --check        say whether the settings are sound, and exit (status 0 when so)\n"
      "  --help         print this and exit\n";
  const ServerSettings defaults;
  for (const Option& option : Options()) {
    std::string name = "  --" + std::string(option.name) + "=V";
    name.resize(std::max<std::size_t>(name.size() + 1, 26), ' ');
    const std::string value = option.show(defaults);
    text += name + option.help + (value.empty() ? "" : " (" + value + ")") + '\n';
  }
  text += "\nThe secret may also come from the environment variable " +
          std::string(kSecretVariable) + ".\n";
  return text;
}

SettingsOutcome ReadSettings(int argc, char** argv) {
  ServerSettings settings;
  bool check = false;
  std::string error;
  std::vector<std::pair<std::string, std::string>> options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") return {std::nullopt, HelpText(), 0};
    if (argument == "--check") {
      check = true;
      continue;
    }
    const auto equals = argument.find('=');
    if (argument.rfind("--", 0) != 0 || equals == std::string::npos) {
      return {std::nullopt, "tumbrix-server: bad option " + argument + " (see --help)\n", 2};
    }
    options.emplace_back(argument.substr(2, equals - 2), argument.substr(equals + 1));
  }
  if (const char* secret = std::getenv(std::string(kSecretVariable).c_str())) {
    if (!Apply(settings, "secret", secret, error)) {
      return {std::nullopt, "tumbrix-server: " + std::string(kSecretVariable) + " too short\n", 2};
    }
  }
  for (const auto& [name, value] : options) {
    if (name == "config" && !ReadFile(settings, value, error)) {
      return {std::nullopt, "tumbrix-server: " + error + '\n', 2};
    }
  }
  for (const auto& [name, value] : options) {
    if (name != "config" && !Apply(settings, name, value, error)) {
      return {std::nullopt, "tumbrix-server: " + error + " (see --help)\n", 2};
    }
  }
  if (settings.workers > 1 && settings.room_prefix.size() >= kLongestRoomPrefix) {
    return {std::nullopt,
            "tumbrix-server: room-prefix may have at most " +
                std::to_string(kLongestRoomPrefix - 1) +
                " digits with workers, whose digit follows it (see --help)\n",
            2};
  }
  if (!settings.secret_file.empty() && !ReadSecretFile(settings, error)) {
    return {std::nullopt, "tumbrix-server: " + error + '\n', 2};
  }
  return {settings, "", 0, check};
}

std::vector<std::string> SettingsProblems(const ServerSettings& s) {
  std::vector<std::string> problems;
  if (s.secret.empty()) {
    problems.push_back(
        "no secret: seats cannot be taken back after a restart, nor on another "
        "server (set secret-file)");
  }
  std::error_code error;
  if (!std::filesystem::is_directory(s.web_folder, error)) {
    problems.push_back("the web folder " + s.web_folder + " is no folder");
  }
  if (s.endpoint.empty() || s.endpoint[0] != '/') problems.push_back("the endpoint is no path");
  if (s.status_path.empty() || s.status_path[0] != '/' || s.status_path == s.endpoint) {
    problems.push_back("the status path is no path of its own");
  }
  if (s.max_connections < 2 * s.max_rooms) {
    problems.push_back("max-connections (" + Shown(s.max_connections) +
                       ") cannot seat both players of max-rooms (" + Shown(s.max_rooms) + ")");
  }
  // One worker holds all the rooms of an address, and its share of max-rooms.
  if (s.rooms_per_address > WorkerShare(s.max_rooms, s.workers)) {
    problems.push_back(s.workers > 1
                           ? "rooms-per-address is more than a worker's share of max-rooms"
                           : "rooms-per-address is more than max-rooms");
  }
  if (s.message_burst < 2) problems.push_back("message-burst under 2 cannot answer a ping");
  if (s.idle_seconds <= s.handshake_seconds / 2) {
    problems.push_back("idle-seconds is too short beside handshake-seconds");
  }
  if (s.seat_grace_seconds > s.empty_room_seconds) {
    problems.push_back(
        "seat-grace-seconds is longer than empty-room-seconds: a room would end "
        "while its seats are still held");
  }
  if (s.seat_grace_seconds <= s.idle_seconds) {
    problems.push_back(
        "seat-grace-seconds is not longer than idle-seconds: a seat dropped as "
        "silent would be given up before its player noticed");
  }
  return problems;
}

std::string SettingsSummary(const ServerSettings& settings) {
  std::string text;
  for (const Option& option : Options()) {
    std::string value = option.show(settings);
    if (option.name == "secret") {
      value = settings.secret.empty() ? "(none)" : "(set, hidden)";
    } else if (option.name == "trusted-proxy") {
      for (const std::string& proxy : settings.trusted_proxies) {
        value += (value.empty() ? "" : " ") + proxy;
      }
    }
    text += std::string(option.name) + " = " + value + '\n';
  }
  return text;
}

}  // namespace tumbrix::server
