// Desktop-internal: the speaker's SDL audio device, opened with the first tone and closed when
// idle, fed from the shared tone queue on SDL's audio thread.
#pragma once

#include <optional>

#include "platform/desktop/alsa_quiet.h"
#include "platform/desktop/sdl_library.h"
#include "platform/speaker.h"

namespace tumbrix::platform {

// A whole number of milliseconds: drivers that pace themselves by sleeping keep real time.
inline constexpr int kAudioBufferSamples = 480;
// Two device buffers of silence before a run of tones: a tone keeps its place in the run even
// when the device asks for the next buffer a little before the program has queued the tone.
inline constexpr int kRunLeadSamples = 2 * kAudioBufferSamples;

class AudioDevice {
 public:
  explicit AudioDevice(SpeakerQueue& speaker) : speaker_(speaker) {}
  // The owner closes the device before SDL quits; the sound library's complaints stay off
  // until this goes, after SDL has let go of the device.
  ~AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the device, starting the sound system the first time; false where there is no sound
  // device, then or ever after.
  bool Open();
  void Close();
  bool running() const { return device_ != 0; }
  // No sound device: the queue drains on the clock.
  bool failed() const { return failed_; }
  // What the running device holds beyond the queue, in seconds of sound.
  double latency_seconds() const { return device_ != 0 ? latency_seconds_ : 0.0; }

 private:
  static void Callback(void* user_data, Uint8* stream, int length_bytes);

  SpeakerQueue& speaker_;
  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
  // From the first look for a sound device until SDL has let go of it.
  std::optional<AlsaErrorsSilenced> alsa_errors_silenced_;
  bool failed_ = false;
  double latency_seconds_ = 0;
};

}  // namespace tumbrix::platform
