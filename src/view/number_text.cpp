/*
 * Finds and decodes the numbers in the embedded text. The reader's constructor walks the text once
 * to note where each sprite starts, but leaves the read position at 0. The sowing table must
 * therefore be read before SetReadPosition or ReadNumber moves it. After that, each drawing jumps
 * to its sprite and reads on from there.
 */
#include "view/number_text.h"

#include <cassert>

namespace tumbrix {

namespace {

// The text itself, as the program embeds it.
constexpr char kNumberText[] =
#include "view/number_text_data.inc"
    ;

constexpr char kLineEnd = '\r';
constexpr char kEndMark = 26;

bool IsSeparator(char c) { return c == ',' || c == kLineEnd; }

// Offset just past the number that starts at `offset` and its separator.
std::size_t SkipNumber(std::string_view text, std::size_t offset) {
  while (offset < text.size() && !IsSeparator(text[offset]) && text[offset] != kEndMark) {
    ++offset;
  }
  if (offset < text.size() && IsSeparator(text[offset])) ++offset;
  return offset;
}

}  // namespace

// The subtraction leaves out the terminating zero of the string literal.
std::string_view NumberText() { return {kNumberText, sizeof kNumberText - 1}; }

NumberTextReader::NumberTextReader(std::string_view text) : text_(text) {
  std::size_t offset = 0;
  // The starts follow from the counts alone: 14 table numbers come first, then 130 of the first
  // sprite, so the second begins after 144 numbers. A wrong count shifts every later sprite.
  for (int i = 0; i < kSowingTableNumbers; ++i) offset = SkipNumber(text_, offset);
  for (int sprite = 0; sprite < kSpriteCount; ++sprite) {
    sprite_starts_[sprite] = offset;
    for (int i = 0; i < kStoredNumberCounts[sprite]; ++i) offset = SkipNumber(text_, offset);
  }
}

std::size_t NumberTextReader::SpriteStart(SpriteName sprite) const {
  return sprite_starts_[static_cast<int>(sprite)];
}

void NumberTextReader::SetReadPosition(SpriteName sprite) {
  position_ = SpriteStart(sprite);
  assert(position_ < text_.size() && text_[position_] != kEndMark && "sprite missing from text");
}

// From "-12,5" this returns -12 and stops at the 5.
std::int16_t NumberTextReader::ReadNumber() {
  assert(position_ < text_.size() && text_[position_] != kEndMark && "read past the text");
  bool negative = false;
  if (text_[position_] == '-') {
    negative = true;
    ++position_;
  }
  int value = 0;
  while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
    value = value * 10 + (text_[position_] - '0');
    ++position_;
  }
  if (position_ < text_.size() && IsSeparator(text_[position_])) ++position_;
  return static_cast<std::int16_t>(negative ? -value : value);
}

SowingTable ReadSowingTable(NumberTextReader& reader) {
  SowingTable table{};
  for (auto& successor : table) successor = reader.ReadNumber();
  return table;
}

}  // namespace tumbrix
