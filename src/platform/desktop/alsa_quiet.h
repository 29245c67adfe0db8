// ALSA's library prints its own error lines on stderr (eight of them where there is no sound
// card) whenever a sound device is looked for. A game without a sound device plays silently and
// says nothing, so those lines are kept off stderr for as long as this lives.
#pragma once

namespace tumbrix::platform {

class AlsaErrorsSilenced {
 public:
  AlsaErrorsSilenced();
  ~AlsaErrorsSilenced();
  AlsaErrorsSilenced(const AlsaErrorsSilenced&) = delete;
  AlsaErrorsSilenced& operator=(const AlsaErrorsSilenced&) = delete;

 private:
  void* library_ = nullptr;
};

}  // namespace tumbrix::platform
