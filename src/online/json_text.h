// A strict reader and writer for the small JSON the online protocol speaks: one flat object
// whose values are strings of printable ASCII without escapes, integers, booleans and arrays
// of integers. Anything else, and anything over the bounds below, is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tumbrix::online {

inline constexpr std::size_t kMaxJsonKeys = 16;
inline constexpr std::size_t kMaxJsonKeyLength = 16;
inline constexpr std::size_t kMaxJsonStringLength = 128;
inline constexpr std::size_t kMaxJsonArrayLength = 1024;
// Integers stay within what a double holds exactly, so that a browser reads them unchanged.
inline constexpr std::int64_t kMaxJsonInteger = (std::int64_t{1} << 53) - 1;

using JsonValue = std::variant<std::string, std::int64_t, bool, std::vector<std::int64_t>>;
// The keys in the order the text gives them, each once.
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

// The value of `key`, or nullptr.
const JsonValue* FindJsonValue(const JsonObject& object, std::string_view key);

// The object, or nothing when the text is not one within the bounds.
std::optional<JsonObject> ParseJsonObject(std::string_view text);

// Builds one object, key by key, in the order given.
class JsonWriter {
 public:
  JsonWriter& Add(std::string_view key, std::string_view value);
  JsonWriter& Add(std::string_view key, const char* value) {
    return Add(key, std::string_view(value));
  }
  JsonWriter& Add(std::string_view key, std::int64_t value);
  JsonWriter& Add(std::string_view key, int value) {
    return Add(key, static_cast<std::int64_t>(value));
  }
  JsonWriter& Add(std::string_view key, bool value);
  JsonWriter& Add(std::string_view key, const std::vector<std::int64_t>& values);
  std::string Finish() const;

 private:
  void Key(std::string_view key);
  std::string text_;
};

}  // namespace tumbrix::online
