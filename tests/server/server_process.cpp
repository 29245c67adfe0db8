#include "server/server_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <csignal>
#include <regex>

#include "server/play_client.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {

std::vector<std::string> TestSettings() {
  return {"--messages-per-second=500", "--message-burst=200", "--seat-grace-seconds=60",
          "--empty-room-seconds=120",  "--lobby-seconds=60",  "--idle-seconds=30"};
}

std::vector<std::string> With(std::vector<std::string> options) {
  std::vector<std::string> all = TestSettings();
  all.insert(all.end(), options.begin(), options.end());
  return all;
}

ServerProcess::ServerProcess(const ScratchFolder& scratch, std::vector<std::string> options,
                             const std::string& secret, const std::string& name)
    : log_path_((scratch / (name + ".log")).string()),
      out_path_((scratch / (name + ".out")).string()) {
  Launch launch;
  launch.program = TUMBRIX_SERVER_PROGRAM;
  launch.arguments = {"tumbrix-server", "--port=0", "--web-folder=" + (scratch / "web").string()};
  launch.arguments.insert(launch.arguments.end(), options.begin(), options.end());
  launch.environment = {{"TUMBRIX_SERVER_SECRET", secret}};
  launch.output_file = out_path_;
  launch.error_file = log_path_;
  process_ = std::make_unique<ChildProcess>(Program(launch));
  const std::regex serving("http://(?:127\\.0\\.0\\.1|\\[::\\]):([0-9]+)/");
  std::smatch match;
  std::string out;
  const bool up = WaitFor([&] {
    out = ReadWholeFile(out_path_);
    return std::regex_search(out, match, serving) || process_->EndStatus().has_value();
  });
  if (!up || match.empty()) {
    ADD_FAILURE() << "the server did not start: " << out << ReadWholeFile(log_path_);
    return;
  }
  port_ = static_cast<unsigned short>(std::stoi(match[1]));
}

ServerProcess::~ServerProcess() { Stop(); }

bool ServerProcess::Stop() {
  if (!process_) return false;
  process_->Signal(SIGTERM);
  const std::optional<int> status = process_->WaitForEnd();
  process_.reset();
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

std::string ServerProcess::Log() const { return ReadWholeFile(log_path_); }

long ServerProcess::Status(const std::string& name) const {
  const std::string answer =
      HttpExchange(port_, "GET /status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::smatch match;
  const std::regex field("\"" + name + "\":([0-9]+)");
  if (!std::regex_search(answer, match, field)) return -1;
  return std::stol(match[1]);
}

std::string HttpExchange(unsigned short port, const std::string& request) {
  namespace net = boost::asio;
  net::io_context io;
  net::ip::tcp::socket socket(io);
  std::string answer;
  bool done = false;
  // The server closes after its answer: every request here asks it to. A server that never
  // answers fails the test rather than hangs it.
  socket.async_connect(
      {net::ip::make_address("127.0.0.1"), port}, [&](boost::system::error_code error) {
        if (error) {
          done = true;
          return;
        }
        net::async_write(socket, net::buffer(request), [&](boost::system::error_code, std::size_t) {
          net::async_read(socket, net::dynamic_buffer(answer),
                          [&](boost::system::error_code, std::size_t) { done = true; });
        });
      });
  io.run_for(kAnswerBound);
  return done ? answer : "";
}

}  // namespace tumbrix::testing
