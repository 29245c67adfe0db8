// The least an SDL2 program does to show the picture, in one of two ways: through a renderer
// (the same window and renderer as the game can use: one streaming texture, one present), or
// through the window framebuffer on the CPU (one blit, one update, no GPU context). Either
// shows a raw 640 x 480 ARGB file once, then waits for the window to close. The yardstick for
// the game's start-up time and memory.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Shows the picture again whenever the window is uncovered, until it is closed.
template <typename Show>
void ShowUntilClosed(Show show) {
  show();
  for (SDL_Event event; SDL_WaitEvent(&event) && event.type != SDL_QUIT;) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) show();
  }
}

int WithRenderer(SDL_Window* window, std::vector<std::uint32_t>& pixels) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (!texture) return 1;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 4);
  ShowUntilClosed([&] {
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  });
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  return 0;
}

int WithFramebuffer(SDL_Window* window, std::vector<std::uint32_t>& pixels) {
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kWidth, kHeight, 32,
                                                            kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!picture) return 1;
  int status = 0;
  ShowUntilClosed([&] {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || SDL_BlitSurface(picture, nullptr, surface, nullptr) != 0 ||
        SDL_UpdateWindowSurface(window) != 0)
      status = 1;
  });
  SDL_FreeSurface(picture);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s picture.argb [renderer|framebuffer]\n", argv[0]);
    return 2;
  }
  const bool framebuffer = argc > 2 && std::string_view(argv[2]) == "framebuffer";
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Left to itself, SDL would back the window framebuffer with a GPU texture when it can.
  if (framebuffer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  if (std::FILE* file = std::fopen(argv[1], "rb")) {
    const std::size_t read = std::fread(pixels.data(), sizeof(std::uint32_t), pixels.size(), file);
    std::fclose(file);
    if (read != pixels.size()) return 1;
  } else {
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Tumbrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kWidth, kHeight, 0);
  if (!window) return 1;
  const int status = framebuffer ? WithFramebuffer(window, pixels) : WithRenderer(window, pixels);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
