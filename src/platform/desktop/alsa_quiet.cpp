#include "platform/desktop/alsa_quiet.h"

// ALSA is Linux's alone; elsewhere there is nothing to keep quiet.
#if __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define TUMBRIX_ALSA_POSSIBLE 1
#endif

namespace tumbrix::platform {

#ifdef TUMBRIX_ALSA_POSSIBLE

namespace {

// The shape of ALSA's error handler, and of its setter, as its headers give them.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                              const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);

void IgnoreError(const char*, int, const char*, int, const char*, ...) {}

SetErrorHandler SetterIn(void* library) {
  return library ? reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"))
                 : nullptr;
}

}  // namespace

// The library is the one SDL uses: already loaded where SDL links it, and the same instance
// where SDL loads it later. Where there is none, there is nothing to keep quiet.
AlsaErrorsSilenced::AlsaErrorsSilenced() : library_(dlopen("libasound.so.2", RTLD_LAZY)) {
  if (SetErrorHandler set = SetterIn(library_)) set(&IgnoreError);
}

AlsaErrorsSilenced::~AlsaErrorsSilenced() {
  if (!library_) return;
  if (SetErrorHandler set = SetterIn(library_)) set(nullptr);  // ALSA's own handler again
  dlclose(library_);
}

#else

AlsaErrorsSilenced::AlsaErrorsSilenced() = default;
AlsaErrorsSilenced::~AlsaErrorsSilenced() = default;

#endif

}  // namespace tumbrix::platform
