// The least an SDL2 program does to show the picture: the same window and renderer as the game,
// one streaming texture filled from a raw 640 x 480 ARGB file, one present, then it waits for
// the window to close. The yardstick for the game's start-up time and memory.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s picture.argb\n", argv[0]);
    return 2;
  }
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (!texture) return 1;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 4);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  for (SDL_Event event; SDL_WaitEvent(&event) && event.type != SDL_QUIT;) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
    }
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
