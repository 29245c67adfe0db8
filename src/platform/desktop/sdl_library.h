// SDL2 for the desktop backend. Where the game maps its X11 window before SDL is loaded
// (TUMBRIX_SDL_AT_RUN_TIME), SDL2 is no library the program is linked with: it is loaded by
// LoadSdl, after the window is up, and its functions are called through the table below under
// their own names. Elsewhere this is SDL's own header and LoadSdl has nothing to do.
#pragma once

#include <SDL.h>

#include <string>

// Declared at global scope so that the pointer type below names SDL's own struct. Inside the
// namespace it would be a separate type, and a pointer to the one from SDL_syswm.h would not
// match.
struct SDL_SysWMinfo;

namespace tumbrix::platform {

// Loads SDL2 once; false with `error` set when it cannot be loaded.
bool LoadSdl(std::string& error);
// Whether SDL2's functions may be called.
bool SdlLoaded();

#ifdef TUMBRIX_SDL_AT_RUN_TIME

// Every SDL function the backend calls.
#define TUMBRIX_SDL_FUNCTIONS(X)  \
  X(SDL_ClearError)               \
  X(SDL_CloseAudioDevice)         \
  X(SDL_CreateRenderer)           \
  X(SDL_CreateTexture)            \
  X(SDL_CreateWindow)             \
  X(SDL_CreateWindowFrom)         \
  X(SDL_Delay)                    \
  X(SDL_DestroyRenderer)          \
  X(SDL_DestroyTexture)           \
  X(SDL_DestroyWindow)            \
  X(SDL_FillRect)                 \
  X(SDL_GetCurrentDisplayMode)    \
  X(SDL_GetCurrentVideoDriver)    \
  X(SDL_GetDisplayBounds)         \
  X(SDL_GetDisplayUsableBounds)   \
  X(SDL_GetError)                 \
  X(SDL_GetNumVideoDrivers)       \
  X(SDL_GetRendererOutputSize)    \
  X(SDL_GetVideoDriver)           \
  X(SDL_GetWindowFlags)           \
  X(SDL_GetWindowSurface)         \
  X(SDL_HasEvents)                \
  X(SDL_InitSubSystem)            \
  X(SDL_LockSurface)              \
  X(SDL_MapRGB)                   \
  X(SDL_OpenAudioDevice)          \
  X(SDL_PauseAudioDevice)         \
  X(SDL_PeepEvents)               \
  X(SDL_PumpEvents)               \
  X(SDL_Quit)                     \
  X(SDL_QuitSubSystem)            \
  X(SDL_RenderClear)              \
  X(SDL_RenderCopy)               \
  X(SDL_RenderPresent)            \
  X(SDL_RenderSetIntegerScale)    \
  X(SDL_RenderSetLogicalSize)     \
  X(SDL_SetHint)                  \
  X(SDL_SetRenderDrawColor)       \
  X(SDL_SetWindowFullscreen)      \
  X(SDL_SetWindowMaximumSize)     \
  X(SDL_SetWindowTitle)           \
  X(SDL_ShowCursor)               \
  X(SDL_ShowWindow)               \
  X(SDL_StartTextInput)           \
  X(SDL_UnlockSurface)            \
  X(SDL_UpdateTexture)            \
  X(SDL_UpdateWindowSurface)      \
  X(SDL_UpdateWindowSurfaceRects) \
  X(SDL_WaitEventTimeout)         \
  X(SDL_getenv)                   \
  X(SDL_strcasecmp)               \
  X(SDL_strcmp)

// SDL_syswm.h, which declares it, would bring in Xlib's macros everywhere.
using SdlGetWindowWMInfo = SDL_bool(SDLCALL*)(SDL_Window* window, SDL_SysWMinfo* info);

// Each one as `name_`: pasted, the name is never taken for the macro of the same name below.
struct SdlFunctions {
// The type is read from SDL.h's own declaration, so arguments, result and calling convention
// cannot drift from it: SDL_Delay gives a member SDL_Delay_, a pointer to a function taking a
// Uint32, null at first. decltype does not evaluate its operand, so no reference to SDL reaches
// the linker. This has to expand before the macros below are defined: the name after the :: is not
// pasted, and would be replaced by the table entry.
#define TUMBRIX_SDL_POINTER(name) decltype(&::name) name##_ = nullptr;
  // LoadSdl walks the same list to fill these members, so a new line in the list brings both the
  // pointer and its look-up; the macro below is still added by hand. SDL_GetWindowWMInfo stands
  // outside the list because SDL.h does not declare it, which leaves decltype nothing to read.
  TUMBRIX_SDL_FUNCTIONS(TUMBRIX_SDL_POINTER)
#undef TUMBRIX_SDL_POINTER
  SdlGetWindowWMInfo SDL_GetWindowWMInfo_ = nullptr;
};

extern SdlFunctions sdl_library;

#define SDL_ClearError (::tumbrix::platform::sdl_library.SDL_ClearError_)
#define SDL_CloseAudioDevice (::tumbrix::platform::sdl_library.SDL_CloseAudioDevice_)
#define SDL_CreateRenderer (::tumbrix::platform::sdl_library.SDL_CreateRenderer_)
#define SDL_CreateTexture (::tumbrix::platform::sdl_library.SDL_CreateTexture_)
#define SDL_CreateWindow (::tumbrix::platform::sdl_library.SDL_CreateWindow_)
#define SDL_CreateWindowFrom (::tumbrix::platform::sdl_library.SDL_CreateWindowFrom_)
#define SDL_Delay (::tumbrix::platform::sdl_library.SDL_Delay_)
#define SDL_DestroyRenderer (::tumbrix::platform::sdl_library.SDL_DestroyRenderer_)
#define SDL_DestroyTexture (::tumbrix::platform::sdl_library.SDL_DestroyTexture_)
#define SDL_DestroyWindow (::tumbrix::platform::sdl_library.SDL_DestroyWindow_)
#define SDL_FillRect (::tumbrix::platform::sdl_library.SDL_FillRect_)
#define SDL_GetCurrentDisplayMode (::tumbrix::platform::sdl_library.SDL_GetCurrentDisplayMode_)
#define SDL_GetCurrentVideoDriver (::tumbrix::platform::sdl_library.SDL_GetCurrentVideoDriver_)
#define SDL_GetDisplayBounds (::tumbrix::platform::sdl_library.SDL_GetDisplayBounds_)
#define SDL_GetDisplayUsableBounds (::tumbrix::platform::sdl_library.SDL_GetDisplayUsableBounds_)
#define SDL_GetError (::tumbrix::platform::sdl_library.SDL_GetError_)
#define SDL_GetNumVideoDrivers (::tumbrix::platform::sdl_library.SDL_GetNumVideoDrivers_)
#define SDL_GetRendererOutputSize (::tumbrix::platform::sdl_library.SDL_GetRendererOutputSize_)
#define SDL_GetVideoDriver (::tumbrix::platform::sdl_library.SDL_GetVideoDriver_)
#define SDL_GetWindowFlags (::tumbrix::platform::sdl_library.SDL_GetWindowFlags_)
#define SDL_GetWindowSurface (::tumbrix::platform::sdl_library.SDL_GetWindowSurface_)
#define SDL_HasEvents (::tumbrix::platform::sdl_library.SDL_HasEvents_)
#define SDL_InitSubSystem (::tumbrix::platform::sdl_library.SDL_InitSubSystem_)
#define SDL_LockSurface (::tumbrix::platform::sdl_library.SDL_LockSurface_)
#define SDL_MapRGB (::tumbrix::platform::sdl_library.SDL_MapRGB_)
#define SDL_OpenAudioDevice (::tumbrix::platform::sdl_library.SDL_OpenAudioDevice_)
#define SDL_PauseAudioDevice (::tumbrix::platform::sdl_library.SDL_PauseAudioDevice_)
#define SDL_PeepEvents (::tumbrix::platform::sdl_library.SDL_PeepEvents_)
#define SDL_PumpEvents (::tumbrix::platform::sdl_library.SDL_PumpEvents_)
#define SDL_Quit (::tumbrix::platform::sdl_library.SDL_Quit_)
#define SDL_QuitSubSystem (::tumbrix::platform::sdl_library.SDL_QuitSubSystem_)
#define SDL_RenderClear (::tumbrix::platform::sdl_library.SDL_RenderClear_)
#define SDL_RenderCopy (::tumbrix::platform::sdl_library.SDL_RenderCopy_)
#define SDL_RenderPresent (::tumbrix::platform::sdl_library.SDL_RenderPresent_)
#define SDL_RenderSetIntegerScale (::tumbrix::platform::sdl_library.SDL_RenderSetIntegerScale_)
#define SDL_RenderSetLogicalSize (::tumbrix::platform::sdl_library.SDL_RenderSetLogicalSize_)
#define SDL_SetHint (::tumbrix::platform::sdl_library.SDL_SetHint_)
#define SDL_SetRenderDrawColor (::tumbrix::platform::sdl_library.SDL_SetRenderDrawColor_)
#define SDL_SetWindowFullscreen (::tumbrix::platform::sdl_library.SDL_SetWindowFullscreen_)
#define SDL_SetWindowMaximumSize (::tumbrix::platform::sdl_library.SDL_SetWindowMaximumSize_)
#define SDL_SetWindowTitle (::tumbrix::platform::sdl_library.SDL_SetWindowTitle_)
#define SDL_ShowCursor (::tumbrix::platform::sdl_library.SDL_ShowCursor_)
#define SDL_ShowWindow (::tumbrix::platform::sdl_library.SDL_ShowWindow_)
#define SDL_StartTextInput (::tumbrix::platform::sdl_library.SDL_StartTextInput_)
#define SDL_UnlockSurface (::tumbrix::platform::sdl_library.SDL_UnlockSurface_)
#define SDL_UpdateTexture (::tumbrix::platform::sdl_library.SDL_UpdateTexture_)
#define SDL_UpdateWindowSurface (::tumbrix::platform::sdl_library.SDL_UpdateWindowSurface_)
// Macros match whole names only, so the shorter SDL_UpdateWindowSurface above leaves this one
// alone.
#define SDL_UpdateWindowSurfaceRects \
  (::tumbrix::platform::sdl_library.SDL_UpdateWindowSurfaceRects_)
#define SDL_WaitEventTimeout (::tumbrix::platform::sdl_library.SDL_WaitEventTimeout_)
// Even small helpers like this one and the string comparisons live in the library, so they too
// have to wait for LoadSdl.
#define SDL_getenv (::tumbrix::platform::sdl_library.SDL_getenv_)
#define SDL_strcasecmp (::tumbrix::platform::sdl_library.SDL_strcasecmp_)
#define SDL_strcmp (::tumbrix::platform::sdl_library.SDL_strcmp_)
// SDL_syswm.h declares this function, and the macro would rewrite that declaration: a file that
// needs both includes SDL_syswm.h first.
#define SDL_GetWindowWMInfo (::tumbrix::platform::sdl_library.SDL_GetWindowWMInfo_)

#endif

}  // namespace tumbrix::platform
