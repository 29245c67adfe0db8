#include "server/nginx_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {
namespace {

unsigned short FreePort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

bool Answers(unsigned short port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code error;
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
  return !error;
}

}  // namespace

std::string EndpointBlockOfTheSite() {
  const std::string site = ReadWholeFile(TUMBRIX_NGINX_SITE);
  const auto start = site.find("location = /play {");
  if (start == std::string::npos) return "";
  return site.substr(start, site.find('}', start) - start + 1);
}

NginxProcess::NginxProcess(const ScratchFolder& scratch,
                           const std::function<std::string(unsigned short port)>& http_block)
    : folder_((scratch / "nginx").string()) {
  std::filesystem::create_directories(folder_ + "/temp");
  const bool root = ::geteuid() == 0;
  if (root) {
    // The test's folder is passed through, nginx's own is the unprivileged user's.
    ::chmod(scratch.path().c_str(), 0711);
    for (const std::string& path : {folder_, folder_ + "/temp"}) {
      if (::chown(path.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown " << path;
    }
  }
  // A port is taken afresh if another process took the one picked first.
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
    const unsigned short port = FreePort();
    std::ofstream(folder_ + "/nginx.conf")
        << "daemon off;\nmaster_process off;\npid " << folder_ << "/nginx.pid;\n"
        << "events { worker_connections 256; }\n"
        << "http {\n  access_log off;\n"
        << "  client_body_temp_path temp/body;\n  proxy_temp_path temp/proxy;\n"
        << "  fastcgi_temp_path temp/fastcgi;\n  uwsgi_temp_path temp/uwsgi;\n"
        << "  scgi_temp_path temp/scgi;\n"
        << http_block(port) << "}\n";
    Launch launch;
    launch.arguments = {
        "nginx", "-p", folder_, "-c", folder_ + "/nginx.conf", "-e", folder_ + "/error.log"};
    if (root) {
      launch.program = "/usr/bin/setpriv";
      launch.arguments.insert(
          launch.arguments.begin(),
          {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--no-new-privs"});
      launch.arguments[5] = kNginxProgram;
    } else {
      launch.program = kNginxProgram;
    }
    launch.output_file = folder_ + "/out.log";
    launch.error_file = folder_ + "/out.log";
    process_ = std::make_unique<ChildProcess>(Program(launch));
    if (WaitFor([&] { return Answers(port) || process_->EndStatus().has_value(); }) &&
        !process_->EndStatus()) {
      port_ = port;
    }
  }
  if (port_ == 0) ADD_FAILURE() << "nginx did not start: " << Log();
}

NginxProcess::~NginxProcess() {
  if (!process_) return;
  process_->Signal(SIGTERM);
  process_->WaitForEnd();
}

std::string NginxProcess::Log() const {
  return ReadWholeFile(folder_ + "/out.log") + ReadWholeFile(folder_ + "/error.log");
}

}  // namespace tumbrix::testing
