/*
 * Backends push presses and keys in, and the program takes them out through the two Take methods.
 * Button presses are merged into a count and a last position, while keys wait one by one in a
 * bounded queue. Esc is kept as a flag outside that queue, so a full buffer cannot lose it.
 */
#include "platform/input_state.h"

#include <algorithm>
#include <array>

namespace tumbrix::platform {

int ExtendedScanCode(Key key) {
  // In the order of the enum.
  static constexpr std::array<int, 22> kScanCodes = {
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85,  // F1 to F11
      0x86,                                                              // F12
      0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};       // Home to Delete
  // Checks the table's length only; a reordered enum needs its codes reordered by hand.
  static_assert(static_cast<std::size_t>(Key::Delete) + 1 == kScanCodes.size());
  return kScanCodes[static_cast<std::size_t>(key)];
}

void PointerState::Reset() {
  presses_[0] = {};
  presses_[1] = {};
  // At -1 the pointer is hidden, and a single Show brings it to 0, the visible level.
  level_ = -1;
}

void PointerState::Press(int button, int x, int y) {
  if (button != kLeftButton && button != kRightButton) return;
  ButtonPress& press = presses_[button];
  ++press.count;
  press.x = std::clamp(x, 0, kScreenWidth - 1);
  press.y = std::clamp(y, 0, kScreenHeight - 1);
}

ButtonPress PointerState::Take(int button) {
  if (button != kLeftButton && button != kRightButton) return {};
  ButtonPress press = presses_[button];
  // Only the count is cleared, so a read without new presses still tells the last position.
  presses_[button].count = 0;
  return press;
}

bool KeyQueue::Push(std::string key, bool repeat) {
  if (!Accepts(repeat) || keys_.size() >= kKeyBufferSize) return false;
  keys_.push_back(std::move(key));
  return true;
}

bool KeyQueue::PushCharacter(char code, bool repeat) {
  if (code == kEscapeKey) {
    // Neither the repeat rule nor the buffer's size applies here, and several Escs before a read
    // become one.
    PushEscape();
    return true;
  }
  return Push(std::string(1, code), repeat);
}

bool KeyQueue::PushText(std::string_view text, bool repeat) {
  if (!Accepts(repeat)) return false;
  bool any = false;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 126) continue;
    // The repeat rule was checked once for the whole text; checked per character, it would refuse
    // everything after the first. Push stands before any, so it runs for each character.
    any = Push(std::string(1, c), false) || any;
  }
  return any;
}

bool KeyQueue::PushExtended(Key key, bool repeat) {
  return PushScanCode(ExtendedScanCode(key), repeat);
}

bool KeyQueue::PushScanCode(int scan_code, bool repeat) {
  std::string code(2, '\0');
  code[1] = static_cast<char>(scan_code);
  return Push(std::move(code), repeat);
}

std::string KeyQueue::Take() {
  if (closed_ || escape_pending_) {
    // Keys already queued stay behind the Esc for later reads, unless the queue is closed.
    escape_pending_ = false;
    asked_since_taken_ = false;
    return std::string(1, kEscapeKey);
  }
  if (keys_.empty()) {
    // This empty read is what lets a held key's next repeat in.
    asked_since_taken_ = true;
    return "";
  }
  asked_since_taken_ = false;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace tumbrix::platform
