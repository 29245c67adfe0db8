#include "online/json_text.h"

namespace tumbrix::online {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonObject> Object() {
    JsonObject object;
    SkipSpace();
    if (!Take('{')) return std::nullopt;
    SkipSpace();
    if (Take('}')) return Finished(std::move(object));
    while (true) {
      std::optional<std::string> key = String(kMaxJsonKeyLength);
      if (!key) return std::nullopt;
      SkipSpace();
      if (!Take(':')) return std::nullopt;
      SkipSpace();
      std::optional<JsonValue> value = Value();
      if (!value) return std::nullopt;
      if (object.size() == kMaxJsonKeys) return std::nullopt;
      // A key given twice could mean one thing to us and another to a proxy or a client.
      if (FindJsonValue(object, *key) != nullptr) return std::nullopt;
      object.emplace_back(std::move(*key), std::move(*value));
      SkipSpace();
      if (Take('}')) return Finished(std::move(object));
      if (!Take(',')) return std::nullopt;
      SkipSpace();
    }
  }

 private:
  std::optional<JsonObject> Finished(JsonObject object) {
    SkipSpace();
    if (position_ != text_.size()) return std::nullopt;
    return object;
  }

  bool AtEnd() const { return position_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
  bool Take(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++position_;
    return true;
  }
  bool TakeWord(std::string_view word) {
    if (text_.substr(position_, word.size()) != word) return false;
    position_ += word.size();
    return true;
  }
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++position_;
    }
  }

  std::optional<std::string> String(std::size_t max_length) {
    if (!Take('"')) return std::nullopt;
    std::string value;
    while (!AtEnd() && Peek() != '"') {
      const char c = Peek();
      // No escapes and no control or non-ASCII characters: no field of ours needs them.
      if (c < 0x20 || c > 0x7e || c == '\\') return std::nullopt;
      if (value.size() == max_length) return std::nullopt;
      value.push_back(c);
      ++position_;
    }
    if (!Take('"')) return std::nullopt;
    return value;
  }

  std::optional<std::int64_t> Integer() {
    const bool negative = Take('-');
    if (AtEnd() || Peek() < '0' || Peek() > '9') return std::nullopt;
    // No leading zeros, as JSON has it.
    if (Peek() == '0' && position_ + 1 < text_.size() && text_[position_ + 1] >= '0' &&
        text_[position_ + 1] <= '9') {
      return std::nullopt;
    }
    std::int64_t value = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      value = value * 10 + (Peek() - '0');
      if (value > kMaxJsonInteger) return std::nullopt;
      ++position_;
    }
    // Fractions and exponents are not integers.
    if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') return std::nullopt;
    return negative ? -value : value;
  }

  std::optional<JsonValue> Value() {
    const char c = Peek();
    if (c == '"') {
      std::optional<std::string> s = String(kMaxJsonStringLength);
      if (!s) return std::nullopt;
      return JsonValue{std::move(*s)};
    }
    if (c == 't' && TakeWord("true")) return JsonValue{true};
    if (c == 'f' && TakeWord("false")) return JsonValue{false};
    if (c == '[') return Array();
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::optional<std::int64_t> n = Integer();
      if (!n) return std::nullopt;
      return JsonValue{*n};
    }
    return std::nullopt;
  }

  std::optional<JsonValue> Array() {
    Take('[');
    std::vector<std::int64_t> values;
    SkipSpace();
    if (Take(']')) return JsonValue{std::move(values)};
    while (true) {
      std::optional<std::int64_t> n = Integer();
      if (!n || values.size() == kMaxJsonArrayLength) return std::nullopt;
      values.push_back(*n);
      SkipSpace();
      if (Take(']')) return JsonValue{std::move(values)};
      if (!Take(',')) return std::nullopt;
      SkipSpace();
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

std::optional<JsonObject> ParseJsonObject(std::string_view text) { return Reader(text).Object(); }

const JsonValue* FindJsonValue(const JsonObject& object, std::string_view key) {
  for (const auto& [name, value] : object) {
    if (name == key) return &value;
  }
  return nullptr;
}

void JsonWriter::Key(std::string_view key) {
  text_ += text_.empty() ? '{' : ',';
  text_ += '"';
  text_ += key;
  text_ += "\":";
}

JsonWriter& JsonWriter::Add(std::string_view key, std::string_view value) {
  Key(key);
  text_ += '"';
  // Only our own words and codes are written; anything that would need an escape is dropped.
  for (const char c : value) {
    if (c >= 0x20 && c <= 0x7e && c != '"' && c != '\\') text_ += c;
  }
  text_ += '"';
  return *this;
}

JsonWriter& JsonWriter::Add(std::string_view key, std::int64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Add(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Add(std::string_view key, const std::vector<std::int64_t>& values) {
  Key(key);
  text_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text_ += ',';
    text_ += std::to_string(values[i]);
  }
  text_ += ']';
  return *this;
}

std::string JsonWriter::Finish() const { return text_.empty() ? "{}" : text_ + '}'; }

}  // namespace tumbrix::online
