// The desktop backend's speaker: an SDL audio device, opened with the first tone and closed
// when idle, fed from the shared tone queue on SDL's audio thread.
#include "platform/desktop/desktop_platform.h"

namespace tumbrix::platform {

void DesktopPlatform::OpenAudio() {
  // The sound system starts with the first tone: start-up does not wait for it.
  if (!audio_started_) {
    audio_started_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audio_failed_ = true;
      StartDrainingOnClock();
      return;
    }
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kDesktopSampleRateHz;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kAudioBufferSamples;
  wanted.callback = &DesktopPlatform::AudioCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (audio_device_ == 0) {
    audio_failed_ = true;
    StartDrainingOnClock();
    return;
  }
  audio_latency_seconds_ = 3.0 * obtained.samples / obtained.freq;
  SDL_PauseAudioDevice(audio_device_, 0);
}

void DesktopPlatform::AudioCallback(void* user_data, Uint8* stream, int length_bytes) {
  auto* platform = static_cast<DesktopPlatform*>(user_data);
  platform->speaker().Render(std::span(reinterpret_cast<float*>(stream),
                                       static_cast<std::size_t>(length_bytes) / sizeof(float)));
}

void DesktopPlatform::RestSoundDevice() {
  SDL_CloseAudioDevice(audio_device_);
  audio_device_ = 0;
}

void DesktopPlatform::ToneQueued(const Tone&) {
  if (!audio_failed_ && audio_device_ == 0) OpenAudio();
}

double DesktopPlatform::SoundDeviceBacklogSeconds() {
  return audio_device_ != 0 ? audio_latency_seconds_ : 0.0;
}

}  // namespace tumbrix::platform
