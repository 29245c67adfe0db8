// The connection to the game server in a page: the browser's own WebSocket, kept up by glue.js
// (made again after a break, with growing pauses, until the server has stayed out of reach for
// too long). Nothing here waits: events are queued by the page's handlers and taken at the
// game's own waits, so the page's thread is never held by the network.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/connection.h"
#include "platform/web/web_platform.h"

namespace {

// The page's side, in glue.js. A connection is known there by its number.
EM_JS(int, WebConnectionOpen,
      (const char* origin, const char* target, double max_message_bytes, double max_unread_messages,
       double connect_ms, double first_retry_ms, double longest_retry_ms, double give_up_ms),
      {
        return Module.tumbrix.openConnection(UTF8ToString(origin), UTF8ToString(target), {
          maxMessageBytes : max_message_bytes,
          maxUnreadMessages : max_unread_messages,
          connectMs : connect_ms,
          firstRetryMs : first_retry_ms,
          longestRetryMs : longest_retry_ms,
          giveUpMs : give_up_ms,
        });
      });
EM_JS(void, WebConnectionSend, (int id, const char* text),
      { Module.tumbrix.connectionSend(id, UTF8ToString(text)); });
// The oldest event's kind (its ConnectionEvent::Kind), -1 when there is none; its text comes
// in a block the caller frees.
EM_JS(int, WebConnectionPoll, (int id, char** text), {
  const event = Module.tumbrix.connectionPoll(id);
  if (!event) return -1;
  const size = lengthBytesUTF8(event.text) + 1;
  const block = _malloc(size);
  stringToUTF8(event.text, block, size);
  HEAP32[text >> 2] = block;
  return event.kind;
});
EM_JS(void, WebConnectionRetarget, (int id, const char* target),
      { Module.tumbrix.connectionRetarget(id, UTF8ToString(target)); });
EM_JS(void, WebConnectionClose, (int id), { Module.tumbrix.connectionClose(id); });
EM_JS(void, WebConnectionForget, (int id), { Module.tumbrix.connectionForget(id); });
EM_JS(void, WebFriendRoom,
      (int own_seat, const char* invite_link, int friend_joined, int friend_presence, double game,
       double moves, int turn, double shown_game, double shown_moves, int ended,
       const char* ended_why),
      {
        Module.tumbrix.friendRoom({
          ownSeat : own_seat,
          inviteLink : UTF8ToString(invite_link),
          friendJoined : friend_joined != 0,
          friendPresence : [ 'not yet', 'here', 'away', 'gone' ][friend_presence],
          game : game,
          moves : moves,
          turn : turn,
          shownGame : shown_game,
          shownMoves : shown_moves,
          ended : ended != 0,
          endedWhy : UTF8ToString(ended_why),
        });
      });

}  // namespace

namespace tumbrix::platform {
namespace {

class WebConnection final : public Connection {
 public:
  explicit WebConnection(int id) : id_(id) {}
  ~WebConnection() override {
    WebConnectionClose(id_);
    WebConnectionForget(id_);
  }
  WebConnection(const WebConnection&) = delete;
  WebConnection& operator=(const WebConnection&) = delete;

  void Send(std::string text) override { WebConnectionSend(id_, text.c_str()); }

  std::optional<ConnectionEvent> Poll() override {
    char* text = nullptr;
    const int kind = WebConnectionPoll(id_, &text);
    if (kind < 0) return std::nullopt;
    ConnectionEvent event;
    event.kind = static_cast<ConnectionEvent::Kind>(kind);
    event.text = text;
    std::free(text);
    return event;
  }

  void Close() override { WebConnectionClose(id_); }

  void Retarget(std::string target) override { WebConnectionRetarget(id_, target.c_str()); }

 private:
  int id_;
};

// The scheme, host and port: the target goes after it.
std::string OriginOf(const WebSocketAddress& address) {
  std::string origin = address.secure ? "wss://" : "ws://";
  origin += address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  return origin + ":" + std::to_string(address.port);
}

}  // namespace

void TellPageOfFriendRoom(const FriendRoomNews& news) {
  WebFriendRoom(news.own_seat, news.invite_link.c_str(), news.friend_joined ? 1 : 0,
                static_cast<int>(news.friend_presence), news.game, static_cast<double>(news.moves),
                news.turn, news.shown_game, static_cast<double>(news.shown_moves),
                news.ended ? 1 : 0, news.ended_why.c_str());
}

namespace {
std::function<void()> page_leaving;
}  // namespace

void OnPageLeaving(std::function<void()> leave) { page_leaving = std::move(leave); }

// The page has no thread of its own for the connection: `on_arrival` is never called, and the
// game finds each event at its next poll. The page answers the server's pings itself, and it
// drops the connection when the browser says the network is gone.
std::unique_ptr<Connection> OpenWebSocket(const WebSocketAddress& address,
                                          const ConnectionLimits& limits,
                                          std::function<void()> on_arrival) {
  static_cast<void>(on_arrival);
  constexpr double kMillisecondsPerSecond = 1000;
  const int id = WebConnectionOpen(OriginOf(address).c_str(), address.target.c_str(),
                                   static_cast<double>(limits.max_message_bytes),
                                   static_cast<double>(limits.max_unread_messages),
                                   limits.connect_seconds * kMillisecondsPerSecond,
                                   limits.first_retry_seconds * kMillisecondsPerSecond,
                                   limits.longest_retry_seconds * kMillisecondsPerSecond,
                                   limits.give_up_seconds * kMillisecondsPerSecond);
  return std::make_unique<WebConnection>(id);
}

}  // namespace tumbrix::platform

// The page goes away: the game's last word, sent before its sockets close.
extern "C" EMSCRIPTEN_KEEPALIVE void tumbrix_page_leaving() {
  std::function<void()> leave = std::move(tumbrix::platform::page_leaving);
  tumbrix::platform::page_leaving = nullptr;
  if (leave) leave();
}
