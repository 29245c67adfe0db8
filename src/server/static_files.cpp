#include "server/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <vector>

namespace tumbrix::server {

namespace {

// Larger files are none of the game's.
constexpr off_t kLargestFile = 64 << 20;
constexpr std::size_t kDeepestPath = 8;

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

bool IsPlainName(std::string_view name) {
  // No hidden files, no "." or "..", nothing that needs quoting.
  if (name.empty() || name[0] == '.' || name.size() > 255) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

std::optional<std::vector<std::string_view>> SplitTarget(std::string_view target) {
  const auto query = target.find_first_of("?#");
  if (query != std::string_view::npos) target = target.substr(0, query);
  if (target.empty() || target[0] != '/') return std::nullopt;
  target.remove_prefix(1);
  std::vector<std::string_view> names;
  if (target.empty() || target.back() == '/') {
    std::string_view folder = target.empty() ? target : target.substr(0, target.size() - 1);
    while (!folder.empty()) {
      const auto slash = folder.find('/');
      names.push_back(folder.substr(0, slash));
      folder = slash == std::string_view::npos ? std::string_view() : folder.substr(slash + 1);
    }
    names.push_back("index.html");
  } else {
    while (true) {
      const auto slash = target.find('/');
      names.push_back(target.substr(0, slash));
      if (slash == std::string_view::npos) break;
      target = target.substr(slash + 1);
    }
  }
  if (names.size() > kDeepestPath) return std::nullopt;
  for (const std::string_view name : names) {
    if (!IsPlainName(name)) return std::nullopt;
  }
  return names;
}

}  // namespace

std::string_view ContentTypeOf(std::string_view name) {
  struct Type {
    std::string_view ending;
    std::string_view type;
  };
  constexpr std::array kTypes = {
      Type{".html", "text/html; charset=utf-8"},
      Type{".js", "text/javascript; charset=utf-8"},
      Type{".mjs", "text/javascript; charset=utf-8"},
      Type{".wasm", "application/wasm"},
      Type{".json", "application/json"},
      Type{".webmanifest", "application/manifest+json"},
      Type{".css", "text/css; charset=utf-8"},
      Type{".png", "image/png"},
      Type{".svg", "image/svg+xml"},
      Type{".ico", "image/x-icon"},
      Type{".txt", "text/plain; charset=utf-8"},
  };
  for (const Type& type : kTypes) {
    if (name.size() >= type.ending.size() &&
        name.substr(name.size() - type.ending.size()) == type.ending) {
      return type.type;
    }
  }
  return "application/octet-stream";
}

std::optional<StaticFile> ReadStaticFile(const std::string& folder, std::string_view target) {
  const auto names = SplitTarget(target);
  if (!names) return std::nullopt;
  auto current =
      std::make_unique<Descriptor>(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current->fd < 0) return std::nullopt;
  for (std::size_t i = 0; i < names->size(); ++i) {
    const std::string name((*names)[i]);
    const bool last = i + 1 == names->size();
    // No link is followed, and a fifo or device is never waited on.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (last ? 0 : O_DIRECTORY);
    auto next = std::make_unique<Descriptor>(openat(current->fd, name.c_str(), flags));
    if (next->fd < 0) return std::nullopt;
    current = std::move(next);
  }
  struct stat status {};
  if (fstat(current->fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > kLargestFile) {
    return std::nullopt;
  }
  StaticFile file;
  file.content_type = ContentTypeOf(names->back());
  file.body.resize(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (filled < file.body.size()) {
    const ssize_t got = read(current->fd, file.body.data() + filled, file.body.size() - filled);
    if (got <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(got);
  }
  return file;
}

}  // namespace tumbrix::server
