#include "server/settings.h"

#include "online/protocol.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

namespace tumbrix::server {

namespace {

constexpr std::string_view kSecretVariable = "TUMBRIX_SERVER_SECRET";
constexpr std::size_t kShortestSecret = 16;

struct Option {
  std::string_view name;
  std::string help;
  std::function<bool(ServerSettings&, const std::string&)> set;
};

template <typename T>
bool ReadNumber(const std::string& text, T& out, T lowest, T highest) {
  std::istringstream in(text);
  T value{};
  if (!(in >> value) || !in.eof() || value < lowest || value > highest) return false;
  out = value;
  return true;
}

std::vector<Option> Options() {
  auto count = [](std::size_t ServerSettings::*field, std::size_t lowest, std::size_t highest) {
    return [=](ServerSettings& s, const std::string& v) {
      return ReadNumber(v, s.*field, lowest, highest);
    };
  };
  auto seconds = [](double ServerSettings::*field) {
    return [=](ServerSettings& s, const std::string& v) {
      return ReadNumber(v, s.*field, 0.01, 30.0 * 86400);
    };
  };
  auto text = [](std::string ServerSettings::*field) {
    return [=](ServerSettings& s, const std::string& v) {
      s.*field = v;
      return !v.empty();
    };
  };
  return {
      {"address", "address to listen on (127.0.0.1; 0.0.0.0 or :: for every network)",
       text(&ServerSettings::address)},
      {"port", "port of the page and the WebSocket endpoint (8640; 0 picks a free one)",
       [](ServerSettings& s, const std::string& v) { return ReadNumber(v, s.port, 0, 65535); }},
      {"web-folder", "folder served as static files (build/web)",
       text(&ServerSettings::web_folder)},
      {"endpoint", "path of the WebSocket endpoint (/play)", text(&ServerSettings::endpoint)},
      {"status-path", "path of the status answer (/status)", text(&ServerSettings::status_path)},
      {"secret", "key of the seats' tokens, at least 16 characters (better: the environment)",
       [](ServerSettings& s, const std::string& v) {
         s.secret = v;
         return v.size() >= kShortestSecret;
       }},
      {"max-message-bytes",
       "largest message from a client, at least " + std::to_string(online::kLongestClientMessage) +
           " (8192)",
       count(&ServerSettings::max_message_bytes, online::kLongestClientMessage, 1 << 20)},
      {"messages-per-second", "messages a second from one connection, on average (10)",
       [](ServerSettings& s, const std::string& v) {
         return ReadNumber(v, s.messages_per_second, 0.1, 1e6);
       }},
      {"message-burst", "messages one connection may send at once (30)",
       [](ServerSettings& s, const std::string& v) {
         return ReadNumber(v, s.message_burst, 1.0, 1e6);
       }},
      {"rooms-per-address", "rooms held at once for one client address, an IPv6 /64 as one (20)",
       count(&ServerSettings::rooms_per_address, 1, 1000000)},
      {"max-rooms", "rooms held at once (20000)", count(&ServerSettings::max_rooms, 1, 10000000)},
      {"max-connections", "connections at once (50000)",
       count(&ServerSettings::max_connections, 1, 10000000)},
      {"max-queued-messages", "messages waiting for a slow client before it is dropped (64)",
       count(&ServerSettings::max_queued_messages, 4, 100000)},
      {"handshake-seconds", "time for a request or a WebSocket handshake (10)",
       seconds(&ServerSettings::handshake_seconds)},
      {"idle-seconds", "silence before a connection is dropped, pinged halfway (40)",
       seconds(&ServerSettings::idle_seconds)},
      {"lobby-seconds", "time a connection may stay without a seat (60)",
       seconds(&ServerSettings::lobby_seconds)},
      {"seat-grace-seconds", "time a dropped player's seat is held (120)",
       seconds(&ServerSettings::seat_grace_seconds)},
      {"empty-room-seconds", "time a room lasts with both seats empty (300)",
       seconds(&ServerSettings::empty_room_seconds)},
      {"idle-room-seconds", "time a room lasts with nothing played (14400)",
       seconds(&ServerSettings::idle_room_seconds)},
      {"trusted-proxy", "address of a reverse proxy whose X-Forwarded-For is believed (repeatable)",
       [](ServerSettings& s, const std::string& v) {
         s.trusted_proxies.push_back(v);
         return !v.empty();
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

bool ReadFile(ServerSettings& settings, const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read settings file " + path;
    return false;
  }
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
  std::string error;
  std::vector<std::pair<std::string, std::string>> options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") return {std::nullopt, HelpText(), 0};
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
  return {settings, "", 0};
}

}  // namespace tumbrix::server
