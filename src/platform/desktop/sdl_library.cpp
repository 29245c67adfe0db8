#include "platform/desktop/sdl_library.h"

#ifdef TUMBRIX_SDL_AT_RUN_TIME
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <type_traits>
#endif

namespace tumbrix::platform {

#ifdef TUMBRIX_SDL_AT_RUN_TIME

SdlFunctions sdl_library;

namespace {

bool sdl_loaded = false;

}  // namespace

bool LoadSdl(std::string& error) {
  if (sdl_loaded) return true;
  // For the tests alone: the loading held back until a file appears, as a slow disk would hold
  // it, so that a test can act on the window before SDL2 is there.
  if (const char* gate = std::getenv("TUMBRIX_TEST_SDL_LOAD_GATE"); gate && *gate) {
    while (!std::filesystem::exists(gate))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Never unloaded: SDL's threads and handlers live as long as the program.
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    error = reason ? reason : "libSDL2-2.0.so.0 not found";
    return false;
  }
  bool complete = true;
  const auto find = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
    if (!function && complete) {
      complete = false;
      error = std::string("SDL2 has no ") + name;
    }
  };
#define TUMBRIX_SDL_FIND(name) find(sdl_library.name##_, #name);
  TUMBRIX_SDL_FUNCTIONS(TUMBRIX_SDL_FIND)
#undef TUMBRIX_SDL_FIND
  find(sdl_library.SDL_GetWindowWMInfo_, "SDL_GetWindowWMInfo");
  sdl_loaded = complete;
  return complete;
}

bool SdlLoaded() { return sdl_loaded; }

#else

bool LoadSdl(std::string&) { return true; }
bool SdlLoaded() { return true; }

#endif

}  // namespace tumbrix::platform
