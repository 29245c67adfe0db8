// Debian's nginx for a test, as an unprivileged process on a free port of 127.0.0.1, its
// configuration and files in a folder of the test's scratch folder; and the site's own block
// for the game's endpoint, as the server's package ships it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace tumbrix::testing {

inline constexpr char kNginxProgram[] = "/usr/sbin/nginx";

// The package's `location = /play { ... }`, which passes the WebSocket through to the upstream
// that `$tumbrix_upstream` names with the connection's upgrade in `$tumbrix_connection`; "" when
// the site has none.
std::string EndpointBlockOfTheSite();

class NginxProcess {
 public:
  // `http_block` gives what goes in the configuration's http block for the port nginx is to
  // listen on: the test's upstreams, maps and server.
  NginxProcess(const ScratchFolder& scratch,
               const std::function<std::string(unsigned short port)>& http_block);
  ~NginxProcess();
  NginxProcess(const NginxProcess&) = delete;
  NginxProcess& operator=(const NginxProcess&) = delete;

  // 0 when it did not start (a failure is added to the test).
  unsigned short port() const { return port_; }
  std::string Log() const;

 private:
  std::string folder_;
  std::unique_ptr<ChildProcess> process_;
  unsigned short port_ = 0;
};

}  // namespace tumbrix::testing
