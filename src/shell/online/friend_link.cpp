#include "shell/online/friend_link.h"

#include <algorithm>
#include <cctype>

#include "online/client_room.h"

namespace tumbrix {
namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

// The characters an address may hold outside its host: unreserved, sub-delimiters, ':', '@',
// '/', '?' and '%' escapes; no blank, no control and nothing beyond ASCII.
bool IsAddressCharacter(char c) {
  if (std::isalnum(static_cast<unsigned char>(c)) != 0) return true;
  return std::string_view("-._~!$&'()*+,;=:@/?%").find(c) != std::string_view::npos;
}

bool ValidEscapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
    i += 2;
  }
  return true;
}

bool ValidHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (!std::all_of(host.begin(), host.end(), IsNameCharacter)) return false;
  return host.front() != '.' && host.front() != '-' && host.find("..") == std::string_view::npos;
}

bool ValidIpv6(std::string_view host) {
  if (host.size() < 2 || host.size() > 45) return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return IsHex(c) || c == ':' || c == '.'; }) &&
         host.find(':') != std::string_view::npos;
}

}  // namespace

std::string PageAddress::InviteLink(std::string_view room_code) const {
  return online::InviteLink(typed, room_code);
}

platform::WebSocketAddress PageAddress::Endpoint(std::string_view room_code) const {
  platform::WebSocketAddress endpoint;
  endpoint.secure = secure;
  endpoint.host = host;
  endpoint.port = port;
  // The shared rule's endpoint, whose path and query follow its host.
  const std::string address = online::EndpointOfPage(typed, room_code).value_or("");
  const std::size_t host_start = address.find("://");
  const std::size_t path_start =
      host_start == std::string::npos ? std::string::npos : address.find('/', host_start + 3);
  endpoint.target = path_start == std::string::npos ? "/" : address.substr(path_start);
  return endpoint;
}

std::optional<PageAddress> ParsePageAddress(std::string_view text, std::string& problem) {
  const std::string form = "an address such as https://example.org/ or http://192.168.1.2:8640/";
  auto refuse = [&](std::string why) -> std::optional<PageAddress> {
    problem = std::move(why) + "; it takes " + form;
    return std::nullopt;
  };
  if (text.empty()) return refuse("the address is empty");
  if (text.size() > kMaxAddressLength) return refuse("the address is too long");
  PageAddress address;
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return refuse("the address has no http:// or https://");
  std::string scheme(text.substr(0, scheme_end));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme == "https") {
    address.secure = true;
    address.port = 443;
  } else if (scheme == "http") {
    address.secure = false;
    address.port = 80;
  } else {
    return refuse("the address is not an http:// or https:// one");
  }
  std::string_view rest = text.substr(scheme_end + 3);
  std::string_view fragment;
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  std::string_view query;
  if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
    query = rest.substr(mark + 1);
    rest = rest.substr(0, mark);
  }
  const std::size_t path_start = std::min(rest.find('/'), rest.size());
  std::string_view authority = rest.substr(0, path_start);
  const std::string_view path = rest.substr(path_start);
  for (const std::string_view part : {path, query, fragment}) {
    if (!std::all_of(part.begin(), part.end(), IsAddressCharacter) || !ValidEscapes(part))
      return refuse("the address holds a character an address cannot");
  }
  if (authority.find('@') != std::string_view::npos)
    return refuse("the address names a user, which the game server does not take");
  std::string_view port_text;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return refuse("the address's host is not one");
    address.host = std::string(authority.substr(1, close - 1));
    if (!ValidIpv6(address.host)) return refuse("the address's host is not one");
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return refuse("the address's host is not one");
    if (!after.empty()) port_text = after.substr(1);
    if (after == ":") return refuse("the address's port is not a number from 1 to 65535");
  } else {
    const std::size_t colon = authority.find(':');
    address.host = std::string(authority.substr(0, colon));
    if (!ValidHostName(address.host)) return refuse("the address's host is not one");
    if (colon != std::string_view::npos) {
      port_text = authority.substr(colon + 1);
      if (port_text.empty()) return refuse("the address's port is not a number from 1 to 65535");
    }
  }
  if (!port_text.empty()) {
    if (port_text.size() > 5 || !std::all_of(port_text.begin(), port_text.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
      return refuse("the address's port is not a number from 1 to 65535");
    int port = 0;
    for (const char digit : port_text) port = port * 10 + (digit - '0');
    if (port < 1 || port > 65535)
      return refuse("the address's port is not a number from 1 to 65535");
    address.port = static_cast<std::uint16_t>(port);
  }
  address.room = online::RoomOfLink(text).value_or("");
  address.typed = scheme + std::string(text.substr(scheme_end));
  return address;
}

}  // namespace tumbrix
