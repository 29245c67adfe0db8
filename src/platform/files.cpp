// The picture file's search and its block reads; the open and the reads themselves are the
// operating system's part (files_posix.cpp, files_windows.cpp).
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/os.h"

namespace tumbrix::platform {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// DOS matched names without regard to case, and only ever in ASCII.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

std::optional<std::string> FindRegularFile(std::string_view name) {
  namespace fs = std::filesystem;
  std::vector<std::string> matches;
  std::error_code listing_error;
  for (fs::directory_iterator entry(".", listing_error);
       !listing_error && entry != fs::directory_iterator(); entry.increment(listing_error)) {
    std::string entry_name = entry->path().filename().string();
    if (!SameNameIgnoringCase(entry_name, name)) continue;
    // Follows links: a link to a regular file counts, a directory or a dangling link never does.
    std::error_code status_error;
    if (entry->is_regular_file(status_error)) matches.push_back(std::move(entry_name));
  }
  if (matches.empty()) return std::nullopt;
  // Several names differing only in case: the exact one, else the first in order.
  if (std::find(matches.begin(), matches.end(), name) != matches.end()) return std::string(name);
  return *std::min_element(matches.begin(), matches.end());
}

// An open descriptor of the operating system, closed with its handle.
struct FileReader::Handle {
  explicit Handle(int open_descriptor) : descriptor(open_descriptor) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { os::CloseFile(descriptor); }

  const int descriptor;
};

std::optional<FileReader> FileReader::Open(const std::string& path, OpenFailure& failure,
                                           std::string& error) {
  const int descriptor = os::OpenRegularFile(path, failure, error);
  if (descriptor < 0) return std::nullopt;
  return FileReader(std::make_unique<Handle>(descriptor));
}

FileReader::FileReader(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;
FileReader::~FileReader() = default;

std::optional<std::size_t> FileReader::ReadBlock(std::span<std::uint8_t> block,
                                                 std::string& error) {
  if (!handle_) {
    error = "read from a closed file";
    return std::nullopt;
  }
  std::size_t filled = 0;
  while (filled < block.size()) {
    const std::ptrdiff_t count =
        os::ReadSome(handle_->descriptor, block.data() + filled, block.size() - filled, error);
    if (count == 0) break;  // the end of the file
    if (count < 0) return std::nullopt;
    filled += static_cast<std::size_t>(count);
  }
  return filled;
}

}  // namespace tumbrix::platform
