// The web folder served as static files: only regular files under the folder, reached through
// no link, by paths of plain names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tumbrix::server {

struct StaticFile {
  std::string body;
  std::string_view content_type;
};

// The file a request's target names ("/" is index.html), or nothing: the answer is then 404.
std::optional<StaticFile> ReadStaticFile(const std::string& folder, std::string_view target);
std::string_view ContentTypeOf(std::string_view name);

}  // namespace tumbrix::server
