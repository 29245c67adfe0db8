// Files in the current directory: the picture file's search and its reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/open_failure.h"

namespace tumbrix::platform {

// The name of a regular file (or a link to one) matching `name` without regard to case;
// nullopt when there is none. Directories never match.
std::optional<std::string> FindRegularFile(std::string_view name);

// Reads a regular file front to back in blocks.
class FileReader {
 public:
  // What the machine reads the file through, defined where the machine's reads are: the
  // operating system's descriptor (files.cpp) or the offset into the bytes a page handed over
  // (web/web_files.cpp).
  struct Handle;

  // Opens `path` without ever waiting, whatever kind of file it names, and keeps it only if it
  // is a regular file. nullopt with `failure` and `error` set when it cannot be read.
  static std::optional<FileReader> Open(const std::string& path, OpenFailure& failure,
                                        std::string& error);
  FileReader(FileReader&&) noexcept;
  FileReader& operator=(FileReader&&) noexcept;
  ~FileReader();
  // Fills `block` as far as the file goes (fewer bytes only at its end, 0 past it).
  // nullopt with `error` set on a read error.
  std::optional<std::size_t> ReadBlock(std::span<std::uint8_t> block, std::string& error);

 private:
  explicit FileReader(std::unique_ptr<Handle> handle);
  // None once moved from.
  std::unique_ptr<Handle> handle_;
};

}  // namespace tumbrix::platform
