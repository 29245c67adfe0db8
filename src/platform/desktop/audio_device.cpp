// The speaker's SDL audio device.
#include "platform/desktop/audio_device.h"

#include <string>

namespace tumbrix::platform {

bool AudioDevice::Open() {
  if (failed_) return false;
  // The sound system starts with the first tone: start-up does not wait for it.
  if (!started_) {
    started_ = true;
    alsa_errors_silenced_.emplace();
    std::string load_error;
    if (!LoadSdl(load_error) || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failed_ = true;
      return false;
    }
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRateHz;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kAudioBufferSamples;
  wanted.callback = &AudioDevice::Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    failed_ = true;
    return false;
  }
  latency_seconds_ = 3.0 * obtained.samples / obtained.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::Close() {
  SDL_CloseAudioDevice(device_);
  // Zero makes running() false, and a later Open() skips the subsystem start.
  device_ = 0;
}

void AudioDevice::Callback(void* user_data, Uint8* stream, int length_bytes) {
  auto* device = static_cast<AudioDevice*>(user_data);
  // SDL counts bytes: 1920 of them are 480 samples.
  device->speaker_.Render(std::span(reinterpret_cast<float*>(stream),
                                    static_cast<std::size_t>(length_bytes) / sizeof(float)));
}

}  // namespace tumbrix::platform
