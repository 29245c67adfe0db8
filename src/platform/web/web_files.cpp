// The picture file in a browser: the page hands its bytes over before the game starts (the
// default picture or the player's own), and the game reads them as the one file there is.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/files.h"

namespace {

constexpr char kHandedOverName[] = "TUMBRIX!.DAT";

// The length of the bytes the page holds for the picture; -1 when it has none, as when the
// request found no file.
EM_JS(int, WebPictureLength, (), {
  const bytes = Module.tumbrix.pictureBytes;
  return bytes ? bytes.length : -1;
});
EM_JS(void, WebCopyPicture, (std::uint8_t * to, int offset, int count),
      { HEAPU8.set(Module.tumbrix.pictureBytes.subarray(offset, offset + count), to); });

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

namespace tumbrix::platform {

std::optional<std::string> FindRegularFile(std::string_view name) {
  if (!SameNameIgnoringCase(name, kHandedOverName) || WebPictureLength() < 0) return std::nullopt;
  return std::string(kHandedOverName);
}

// Where the next read starts in the handed-over bytes.
struct FileReader::Handle {
  int offset = 0;
};

std::optional<FileReader> FileReader::Open(const std::string& path, OpenFailure& failure,
                                           std::string& error) {
  if (!FindRegularFile(path)) {
    failure = OpenFailure::NotFound;
    error = "cannot open: No such file or directory";
    return std::nullopt;
  }
  return FileReader(std::make_unique<Handle>());
}

FileReader::FileReader(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;
FileReader::~FileReader() = default;

std::optional<std::size_t> FileReader::ReadBlock(std::span<std::uint8_t> block,
                                                 std::string& error) {
  const int length = WebPictureLength();
  if (!handle_ || length < 0) {
    error = "read from a closed file";
    return std::nullopt;
  }
  int& offset = handle_->offset;
  const int count = std::clamp(length - offset, 0,
                               static_cast<int>(std::min<std::size_t>(block.size(), 1 << 30)));
  if (count > 0) WebCopyPicture(block.data(), offset, count);
  offset += count;
  return static_cast<std::size_t>(count);
}

}  // namespace tumbrix::platform
