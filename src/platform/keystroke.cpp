#include "platform/keystroke.h"

namespace tumbrix::platform {
namespace {

// The character code a key types by itself, 0 when it has none.
char ControlCode(const Keystroke& press) {
  if (press.ctrl && press.letter >= 'a' && press.letter <= 'z')
    return static_cast<char>(press.letter - 'a' + 1);
  switch (press.kind) {
    case Keystroke::Kind::kEnter:
      return '\r';
    case Keystroke::Kind::kBackspace:
      return '\b';
    case Keystroke::Kind::kTab:
      return '\t';
    default:
      return 0;
  }
}

KeystrokeOutcome Queued(bool taken) {
  return taken ? KeystrokeOutcome::kQueued : KeystrokeOutcome::kDropped;
}

}  // namespace

KeystrokeOutcome TakeKeystroke(const Keystroke& press, KeyQueue& keys) {
  if (press.kind == Keystroke::Kind::kEnter && press.alt) return KeystrokeOutcome::kFullScreen;
  if (press.kind == Keystroke::Kind::kEscape) {
    keys.PushEscape();
    return KeystrokeOutcome::kQueued;
  }
  if (press.kind == Keystroke::Kind::kExtended)
    return Queued(keys.PushExtended(press.extended, press.repeat));
  const char code = ControlCode(press);
  if (code == 0) return KeystrokeOutcome::kText;
  return Queued(keys.PushCharacter(code, press.repeat));
}

}  // namespace tumbrix::platform
