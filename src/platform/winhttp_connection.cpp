// The connection on Windows: WinHTTP's WebSocket, whose wss:// Windows checks against its own
// certificate store and the server's name. WinHTTP's calls wait, so they are made on threads of
// the connection's own: one makes each WebSocket, sends and closes it, and waits between tries;
// one more for each WebSocket takes what the server says. The game's calls only queue work for
// them and take what they have queued, under a lock held for no longer than a queue operation.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/connection.h"
#include "platform/connection_core.h"

namespace tumbrix::platform {
namespace {

std::wstring Wide(const std::string& utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// The system's words for a failure; WinHTTP's commonest in words of the game's own, since not
// every system has WinHTTP's.
std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "the server does not answer";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the connection was cut";
    case ERROR_WINHTTP_TIMEOUT:
      return "no answer within its time";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the name is not known";
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return "cancelled";
    default:
      break;
  }
  char* text = nullptr;
  const DWORD size = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    GetModuleHandleW(L"winhttp.dll"), error, 0,
                                    reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words = size > 0 && text ? std::string(text, size) : "";
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
    words.pop_back();
  if (words.empty()) words = "error " + std::to_string(error);
  return words;
}

// Why Windows refused the server's certificate, from the flags WinHTTP reports.
std::string CertificateRefusal(DWORD flags) {
  std::string why;
  const auto add = [&](DWORD flag, const char* words) {
    if ((flags & flag) == 0) return;
    if (!why.empty()) why += ", ";
    why += words;
  };
  add(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, "its authority is not one Windows trusts");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, "it does not name this server");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, "it is out of date");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, "it was revoked");
  add(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, "it is not valid");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE, "it is not for a server");
  return "TLS: the server's certificate is refused" + (why.empty() ? "" : ": " + why);
}

// Closes a WinHTTP handle at the end of its scope.
struct HandleCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// A WebSocket's handle, shared by its sender and its reader: whichever is last closes it.
using SharedHandle = std::shared_ptr<void>;

DWORD Milliseconds(double seconds) { return static_cast<DWORD>(seconds * 1000); }

class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(const WebSocketAddress& address, const ConnectionLimits& limits,
       std::function<void()> on_arrival)
      : address_(address),
        limits_(limits),
        events_(limits.max_unread_messages, std::move(on_arrival)),
        retries_(limits) {}

  // The game's side.
  void Send(std::string text) {
    std::lock_guard lock(mutex_);
    if (!up_ || closing_ || !over_why_.empty()) return;
    if (unsent_.size() >= limits_.max_unsent_messages) {
      over_why_ = "too many messages unsent";
    } else {
      unsent_.push_back(std::move(text));
    }
    wake_.notify_all();
  }
  std::optional<ConnectionEvent> Poll() { return events_.Pop(); }
  void Retarget(std::string target) {
    std::lock_guard lock(mutex_);
    address_.target = std::move(target);
  }
  void Close() {
    events_.StopCalling();
    std::lock_guard lock(mutex_);
    closing_ = true;
    wake_.notify_all();
  }
  bool WaitForEnd(double seconds) { return ended_.WaitFor(seconds); }

  // The connection's thread.
  void Run() {
    session_.reset(WinHttpOpen(L"tumbrix", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_) {
      events_.Push({ConnectionEvent::Kind::kFailed, "WinHTTP: " + ErrorText(GetLastError())});
    } else {
      const int wait = static_cast<int>(Milliseconds(limits_.connect_seconds));
      WinHttpSetTimeouts(session_.get(), wait, wait, wait, wait);
      RunTries();
    }
    session_.reset();
    ended_.Set();
  }

 private:
  void RunTries() {
    while (!Closing()) {
      std::string why;
      const SharedHandle socket = Open(why);
      const bool was_up = socket != nullptr;
      if (socket) why = Keep(socket);
      if (Closing()) return;
      events_.Push({ConnectionEvent::Kind::kLost, why});
      const std::optional<SteadyClock::duration> wait = retries_.Lost(was_up);
      if (!wait) {
        events_.Push({ConnectionEvent::Kind::kFailed, GivenUpWhy(why)});
        return;
      }
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, *wait, [this] { return closing_; })) return;
    }
  }

  // The reader's WebSocket is the one up, and still to be heard.
  bool Current(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    return generation == generation_ && up_ && !closing_;
  }
  bool Closing() {
    std::lock_guard lock(mutex_);
    return closing_;
  }

  static void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* information,
                                DWORD length) {
    if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || context == 0 || !information ||
        length < sizeof(DWORD))
      return;
    *reinterpret_cast<DWORD*>(context) = *static_cast<const DWORD*>(information);
  }

  // The TCP connection, TLS and the WebSocket handshake: the link once it is up, else why not.
  SharedHandle Open(std::string& why) {
    WebSocketAddress address;
    {
      std::lock_guard lock(mutex_);
      address = address_;
    }
    const Handle server(
        WinHttpConnect(session_.get(), Wide(address.host).c_str(), address.port, 0));
    if (!server) {
      why = "cannot connect: " + ErrorText(GetLastError());
      return nullptr;
    }
    const Handle request(WinHttpOpenRequest(
        server.get(), L"GET", Wide(address.target).c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, address.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) {
      why = "cannot connect: " + ErrorText(GetLastError());
      return nullptr;
    }
    DWORD certificate_flags = 0;
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&certificate_flags);
    WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    WinHttpSetStatusCallback(request.get(), &Core::OnStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE,
                             0);
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0) ||
        !WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
      const DWORD error = GetLastError();
      if (certificate_flags != 0 || error == ERROR_WINHTTP_SECURE_FAILURE ||
          error == ERROR_WINHTTP_SECURE_INVALID_CA ||
          error == ERROR_WINHTTP_SECURE_CERT_CN_INVALID ||
          error == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID ||
          error == ERROR_WINHTTP_SECURE_INVALID_CERT ||
          error == ERROR_WINHTTP_SECURE_CERT_REVOKED) {
        why = CertificateRefusal(certificate_flags);
      } else if (error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR) {
        // What Wine, and Windows where the two sides share no TLS, report.
        why =
            "TLS: no secure connection: the server's certificate is refused, or its TLS is "
            "not one Windows takes";
      } else if (error == ERROR_WINHTTP_TIMEOUT) {
        why = "no connection within its time";
      } else if (error == ERROR_WINHTTP_NAME_NOT_RESOLVED) {
        why = "the server's name: " + ErrorText(error);
      } else {
        why = "cannot connect: " + ErrorText(error);
      }
      return nullptr;
    }
    DWORD status = 0;
    DWORD status_size = sizeof status;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size,
                        WINHTTP_NO_HEADER_INDEX);
    if (status != HTTP_STATUS_SWITCH_PROTOCOLS) {
      why = "WebSocket: the server answered " + std::to_string(status);
      return nullptr;
    }
    // The WebSocket waits as long as the room is quiet: the server pings it within its idle
    // time, and Windows answers.
    DWORD no_limit = 0;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &no_limit, sizeof no_limit);
    const SharedHandle socket(WinHttpWebSocketCompleteUpgrade(request.get(), 0), HandleCloser{});
    if (!socket) {
      why = "WebSocket: " + ErrorText(GetLastError());
      return nullptr;
    }
    WinHttpSetOption(socket.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &no_limit, sizeof no_limit);
    // Pings from this side too, where Windows sends them.
    DWORD keep_alive =
        std::max<DWORD>(Milliseconds(limits_.idle_seconds), WINHTTP_WEB_SOCKET_MIN_KEEPALIVE_VALUE);
    WinHttpSetOption(socket.get(), WINHTTP_OPTION_WEB_SOCKET_KEEPALIVE_INTERVAL, &keep_alive,
                     sizeof keep_alive);
    return socket;
  }

  // The WebSocket while it is up: what is queued goes out, the reader brings what comes in.
  // Why it ended; on closing, what is queued goes out before the closing handshake.
  std::string Keep(const SharedHandle& socket) {
    {
      std::lock_guard lock(mutex_);
      up_ = !closing_;
      ++generation_;
      over_why_.clear();
      unsent_.clear();
      reader_done_ = false;
    }
    retries_.Up();
    if (!Closing()) events_.Push({ConnectionEvent::Kind::kOpened, ""});
    std::thread reader([self = shared_from_this(), socket, generation = generation_] {
      self->Read(socket, generation);
    });
    std::string why;
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return closing_ || !over_why_.empty() || !unsent_.empty(); });
      if (!over_why_.empty()) {
        why = over_why_;
        break;
      }
      if (!unsent_.empty()) {
        std::string text = std::move(unsent_.front());
        unsent_.pop_front();
        lock.unlock();
        const DWORD error =
            WinHttpWebSocketSend(socket.get(), WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE,
                                 text.data(), static_cast<DWORD>(text.size()));
        lock.lock();
        if (error != NO_ERROR && over_why_.empty()) over_why_ = ErrorText(error);
        continue;
      }
      why = "closed";
      break;
    }
    up_ = false;
    unsent_.clear();
    // The closing handshake, which also ends the reader's wait, for as long as it may take.
    if (!reader_done_) {
      lock.unlock();
      WinHttpWebSocketShutdown(socket.get(), WINHTTP_WEB_SOCKET_SUCCESS_CLOSE_STATUS, nullptr, 0);
      lock.lock();
      wake_.wait_for(lock, Seconds(limits_.closing_seconds), [this] { return reader_done_; });
    }
    const bool reader_done = reader_done_;
    lock.unlock();
    // A reader still waiting on a server that says nothing keeps the handle until its wait
    // ends.
    if (reader_done) {
      reader.join();
    } else {
      reader.detach();
    }
    return why;
  }

  // The reader's thread: whole text messages, each within the size limit.
  void Read(const SharedHandle& socket, std::uint64_t generation) {
    std::string message;
    std::string why;
    std::string buffer(4096, '\0');
    while (why.empty()) {
      DWORD read = 0;
      WINHTTP_WEB_SOCKET_BUFFER_TYPE type{};
      const DWORD error = WinHttpWebSocketReceive(socket.get(), buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), &read, &type);
      if (error != NO_ERROR) {
        why = ErrorText(error);
      } else if (type == WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE) {
        why = "closed by the server";
      } else if (type != WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE &&
                 type != WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE) {
        why = "a binary message from the server";
      } else if (message.size() + read > limits_.max_message_bytes) {
        why = "a message over the size limit";
      } else {
        message.append(buffer.data(), read);
        if (type == WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE) {
          if (Current(generation) && !events_.PushMessage(std::move(message)))
            why = "too many messages unread";
          message.clear();
        }
      }
    }
    std::lock_guard lock(mutex_);
    // A reader left waiting on an earlier WebSocket says nothing of the one up now.
    if (generation != generation_) return;
    if (over_why_.empty()) over_why_ = why;
    reader_done_ = true;
    wake_.notify_all();
  }

  WebSocketAddress address_;  // under `mutex_`
  const ConnectionLimits limits_;
  EventQueue events_;
  RetryPlan retries_;
  Handle session_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false;
  bool up_ = false;
  bool reader_done_ = false;
  std::uint64_t generation_ = 0;
  std::string over_why_;
  std::deque<std::string> unsent_;
  EndSignal ended_;
};

}  // namespace

std::unique_ptr<Connection> OpenWebSocket(const WebSocketAddress& address,
                                          const ConnectionLimits& limits,
                                          std::function<void()> on_arrival) {
  return std::make_unique<ThreadedConnection<Core>>(address, limits, std::move(on_arrival));
}

}  // namespace tumbrix::platform
