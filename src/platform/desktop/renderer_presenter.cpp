// The renderer's presenter: the picture in a streaming texture, scaled by the renderer at a
// whole factor. Wayland's video driver has no window framebuffer; a player may also ask for a
// renderer through SDL's own variables.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/desktop/presenter.h"
#include "platform/desktop/x11_connection.h"

namespace tumbrix::platform {
namespace {

// Borrows the window but owns the renderer and the texture. Screen rows pass as palette indexes
// through FillFrame into frame_, then into the texture, then over the whole window. Both copies
// keep the rows of earlier draws, so a draw converts and uploads only the changed ones.
class RendererPresenter final : public Presenter {
 public:
  RendererPresenter(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
      : window_(window),
        renderer_(renderer),
        texture_(texture),
        frame_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {}
  ~RendererPresenter() override {
    // The texture goes first: destroying a renderer frees its textures too, and the pointer would
    // then be dead.
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }
  // A copy would destroy the same renderer and texture a second time.
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;

  bool Fit() override { return false; }  // the renderer follows the window by itself
  bool PrepareFirstShow(const Screen& screen, bool x11_driver, int window_scale) override;
  void ShowWhole(const Screen& screen) override {
    Draw(screen, {0, 0, kScreenWidth - 1, kScreenHeight - 1});
  }
  PresentResult Present(const Screen& screen, const ScreenArea& area, double budget_seconds,
                        double seconds_per_pixel) override;
  ViewPlacement placement() const override;
  // With a logical size set, SDL itself converts the mouse positions in its events to that size.
  bool events_in_screen_pixels() const override { return true; }

 private:
  void FillFrame(const Screen& screen, int top, int bottom);
  void Draw(const Screen& screen, const ScreenArea& area);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  std::vector<std::uint32_t> frame_;
};

// Both rows are included: 2 and 3 fill from index 2 * kScreenWidth up to, but not including, 4 *
// kScreenWidth. The top byte makes each pixel opaque.
void RendererPresenter::FillFrame(const Screen& screen, int top, int bottom) {
  const std::span<const std::uint8_t> pixels = screen.pixels();
  for (std::size_t i = static_cast<std::size_t>(top) * kScreenWidth;
       i < static_cast<std::size_t>(bottom + 1) * kScreenWidth; ++i)
    frame_[i] = 0xFF000000u | kPalette[pixels[i]];
}

bool RendererPresenter::PrepareFirstShow(const Screen& screen, bool x11_driver, int window_scale) {
  if (!x11_driver) return false;
  // The background is the whole picture, so every row is converted, not just changed ones.
  FillFrame(screen, 0, kScreenHeight - 1);
  return SetX11Background(window_, frame_, kScreenWidth, kScreenHeight, window_scale);
}

PresentResult RendererPresenter::Present(const Screen& screen, const ScreenArea& area,
                                         double budget_seconds, double seconds_per_pixel) {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  // The cost follows the window's size, not the area's: 1000 by 800 pixels at 10 ns each need 8
  // ms, so a budget of 5 ms skips the frame before anything is touched.
  const double pixels = static_cast<double>(width) * height;
  // The whole window goes out each time: a frame is skipped when it does not fit.
  if (seconds_per_pixel * pixels > budget_seconds) return {.skipped = true};
  Draw(screen, area);
  // A draw is never cut short, so the last row shown is the last one asked for.
  return {.last_row = area.bottom, .pixels = pixels};
}

ViewPlacement RendererPresenter::placement() const {
  // The logical size at a whole factor, centred.
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  ViewPlacement view;
  // Worked out afresh on each call, so it follows a resize. Were the screen 320 by 200, a 1000 by
  // 700 window would give scale 3, left 20 and top 50. A window smaller than the screen still gets
  // scale 1, with the margins held at 0.
  view.scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
  view.left = std::max(0, (width - kScreenWidth * view.scale) / 2);
  view.top = std::max(0, (height - kScreenHeight * view.scale) / 2);
  return view;
}

void RendererPresenter::Draw(const Screen& screen, const ScreenArea& area) {
  FillFrame(screen, area.top, area.bottom);
  const SDL_Rect rows{0, area.top, kScreenWidth, area.bottom - area.top + 1};
  // SDL expects the pointer at the first pixel of the updated rows, not at the start of the frame;
  // the pitch is four bytes for each ARGB pixel.
  SDL_UpdateTexture(texture_, &rows, &frame_[static_cast<std::size_t>(area.top) * kScreenWidth],
                    kScreenWidth * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // What the back buffer holds after a present is undefined, so the bars and the picture are both
  // drawn again.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace

std::unique_ptr<Presenter> MakeRendererPresenter(SDL_Window* window,
                                                 const std::string& framebuffer_failure) {
  // Otherwise an older error could be reported as the renderer's.
  SDL_ClearError();
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  // Read before the software attempt, which may replace SDL's error text.
  std::string renderer_failure = renderer ? "" : SdlReason("none found");
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = nullptr;
  if (renderer) {
    SDL_RenderSetLogicalSize(renderer, kScreenWidth, kScreenHeight);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
    if (!texture) renderer_failure = SdlReason("no texture");
  }
  if (!texture) {
    // No presenter owns the renderer yet, so it is released here before the throw.
    if (renderer) SDL_DestroyRenderer(renderer);
    std::string message = "cannot draw in the game's window: ";
    if (!framebuffer_failure.empty())
      message += "no window framebuffer (" + framebuffer_failure + "), ";
    throw PlatformFailure(message + "no renderer (" + renderer_failure + ")");
  }
  return std::make_unique<RendererPresenter>(window, renderer, texture);
}

}  // namespace tumbrix::platform
