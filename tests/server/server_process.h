// The real tumbrix-server, started for a test on a free port of 127.0.0.1 with the test's
// settings, its log kept in a file of the test's scratch folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace tumbrix::testing {

// Short durations and a generous allowance of messages, so that tests play at their own pace.
std::vector<std::string> TestSettings();
// The test settings and more.
std::vector<std::string> With(std::vector<std::string> options = {});

class ServerProcess {
 public:
  // `name` keeps the log files of several servers of one test apart.
  ServerProcess(const ScratchFolder& scratch, std::vector<std::string> options,
                const std::string& secret, const std::string& name = "server");
  ~ServerProcess();

  unsigned short port() const { return port_; }
  // Ends it as SIGTERM does; true when it ended with status 0.
  bool Stop();
  std::string Log() const;
  // Counts from the status answer, by name; -1 when there is none.
  long Status(const std::string& name) const;

 private:
  std::string log_path_;
  std::string out_path_;
  std::unique_ptr<ChildProcess> process_;
  unsigned short port_ = 0;
};

// An HTTP request on a new connection; the whole answer as text, "" when none comes.
std::string HttpExchange(unsigned short port, const std::string& request);

}  // namespace tumbrix::testing
