#include "server/settings.h"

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
// Room codes keep at least 96 random bits of their 128.
constexpr std::size_t kLongestRoomPrefix = 8;

struct Option {
  std::string_view name;
  std::string_view help;
  std::function<bool(ServerSettings&, const std::string&)> set;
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
std::string NumberText(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

bool IsHexDigits(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::vector<Option> Options() {
  auto count = [](std::size_t ServerSettings::*field, std::size_t lowest, std::size_t highest) {
    return std::pair{std::function<bool(ServerSettings&, const std::string&)>(
                         [=](ServerSettings& s, const std::string& v) {
                           return ReadNumber(v, s.*field, lowest, highest);
                         }),
                     std::function<std::string(const ServerSettings&)>(
                         [=](const ServerSettings& s) { return NumberText(s.*field); })};
  };
  auto number = [](double ServerSettings::*field, double lowest, double highest) {
    return std::pair{std::function<bool(ServerSettings&, const std::string&)>(
                         [=](ServerSettings& s, const std::string& v) {
                           return ReadNumber(v, s.*field, lowest, highest);
                         }),
                     std::function<std::string(const ServerSettings&)>(
                         [=](const ServerSettings& s) { return NumberText(s.*field); })};
  };
  auto seconds = [&](double ServerSettings::*field) { return number(field, 0.01, 30.0 * 86400); };
  auto text = [](std::string ServerSettings::*field) {
    return std::pair{std::function<bool(ServerSettings&, const std::string&)>(
                         [=](ServerSettings& s, const std::string& v) {
                           s.*field = v;
                           return !v.empty();
                         }),
                     std::function<std::string(const ServerSettings&)>(
                         [=](const ServerSettings& s) { return s.*field; })};
  };
  auto option = [](std::string_view name, std::string_view help, auto set_and_show) {
    return Option{name, help, std::move(set_and_show.first), std::move(set_and_show.second)};
  };
  return {
      option("address", "address to listen on (127.0.0.1; 0.0.0.0 or :: for every network)",
             text(&ServerSettings::address)),
      Option{
          "port", "port of the page and the WebSocket endpoint (8640; 0 picks a free one)",
          [](ServerSettings& s, const std::string& v) { return ReadNumber(v, s.port, 0, 65535); },
          [](const ServerSettings& s) { return NumberText(s.port); }},
      option("web-folder", "folder served as static files (build/web)",
             text(&ServerSettings::web_folder)),
      option("endpoint", "path of the WebSocket endpoint (/play)", text(&ServerSettings::endpoint)),
      option("status-path", "path of the status answer (/status)",
             text(&ServerSettings::status_path)),
      Option{"secret", "key of the seats' tokens, at least 16 characters (better: secret-file)",
             [](ServerSettings& s, const std::string& v) {
               s.secret = v;
               return v.size() >= kShortestSecret;
             },
             [](const ServerSettings& s) {
               return s.secret.empty() ? std::string("(none)") : std::string("(set, hidden)");
             }},
      Option{"secret-file", "file whose first line is the secret; no one else may read it",
             [](ServerSettings& s, const std::string& v) {
               s.secret_file = v;
               return !v.empty();
             },
             [](const ServerSettings& s) { return s.secret_file; }},
      Option{"room-prefix",
             "hex digits that begin this server's room codes, for a proxy to route by (none)",
             [](ServerSettings& s, const std::string& v) {
               s.room_prefix = v;
               return v.size() <= kLongestRoomPrefix && IsHexDigits(v);
             },
             [](const ServerSettings& s) { return s.room_prefix; }},
      option("max-message-bytes", "largest message from a client (8192)",
             count(&ServerSettings::max_message_bytes, 256, 1 << 20)),
      option("messages-per-second", "messages a second from one connection, on average (10)",
             number(&ServerSettings::messages_per_second, 0.1, 1e6)),
      option("message-burst", "messages one connection may send at once (30)",
             number(&ServerSettings::message_burst, 1.0, 1e6)),
      option("rooms-per-address",
             "rooms held at once for one client address, an IPv6 /64 as one (20)",
             count(&ServerSettings::rooms_per_address, 1, 1000000)),
      option("max-rooms", "rooms held at once (20000)",
             count(&ServerSettings::max_rooms, 1, 10000000)),
      option("max-connections", "connections at once (50000)",
             count(&ServerSettings::max_connections, 1, 10000000)),
      option("max-queued-messages", "messages waiting for a slow client before it is dropped (64)",
             count(&ServerSettings::max_queued_messages, 4, 100000)),
      option("handshake-seconds", "time for a request or a WebSocket handshake (10)",
             seconds(&ServerSettings::handshake_seconds)),
      option("idle-seconds", "silence before a connection is dropped, pinged halfway (40)",
             seconds(&ServerSettings::idle_seconds)),
      option("lobby-seconds", "time a connection may stay without a seat (60)",
             seconds(&ServerSettings::lobby_seconds)),
      option("seat-grace-seconds", "time a dropped player's seat is held (120)",
             seconds(&ServerSettings::seat_grace_seconds)),
      option("empty-room-seconds", "time a room lasts with both seats empty (300)",
             seconds(&ServerSettings::empty_room_seconds)),
      option("idle-room-seconds", "time a room lasts with nothing played (14400)",
             seconds(&ServerSettings::idle_room_seconds)),
      Option{"trusted-proxy",
             "address of a reverse proxy whose X-Forwarded-For is believed (repeatable)",
             [](ServerSettings& s, const std::string& v) {
               s.trusted_proxies.push_back(v);
               return !v.empty();
             },
             [](const ServerSettings& s) {
               std::string all;
               for (const std::string& proxy : s.trusted_proxies)
                 all += (all.empty() ? "" : " ") + proxy;
               return all;
             }},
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
  for (const Option& option : Options()) {
    std::string name = "  --" + std::string(option.name) + "=V";
    name.resize(std::max<std::size_t>(name.size() + 1, 26), ' ');
    text += name + std::string(option.help) + '\n';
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
    problems.push_back("max-connections (" + NumberText(s.max_connections) +
                       ") cannot seat both players of max-rooms (" + NumberText(s.max_rooms) + ")");
  }
  if (s.rooms_per_address > s.max_rooms) {
    problems.push_back("rooms-per-address is more than max-rooms");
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
    text += std::string(option.name) + " = " + option.show(settings) + '\n';
  }
  return text;
}

}  // namespace tumbrix::server
