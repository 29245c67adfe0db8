// The window framebuffer's presenter: the picture scaled by a whole factor on the CPU into the
// window's surface, centred, with black bars where the window is larger. No GPU context.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/desktop/presenter.h"
#include "platform/desktop/x11_connection.h"

namespace tumbrix::platform {
namespace {

// Writes `count` source pixels, each `scale` times, as pixel values of `Pixel`'s size.
template <typename Pixel>
void WriteScaledRow(std::uint8_t* out, const std::uint8_t* source, int count, int scale,
                    const std::array<Uint32, 16>& colours) {
  auto* pixel = reinterpret_cast<Pixel*>(out);
  for (int i = 0; i < count; ++i) {
    const auto value = static_cast<Pixel>(colours[source[i] & 0x0F]);
    for (int repeat = 0; repeat < scale; ++repeat) *pixel++ = value;
  }
}

void WriteScaledRow24(std::uint8_t* out, const std::uint8_t* source, int count, int scale,
                      const std::array<Uint32, 16>& colours) {
  // Three bytes in the order SDL keeps them: the low three of the value on a little-endian
  // machine, the high three on a big-endian one.
  constexpr int kFirstByte = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    const Uint32 value = colours[source[i] & 0x0F];
    for (int repeat = 0; repeat < scale; ++repeat, out += 3)
      std::memcpy(out, reinterpret_cast<const std::uint8_t*>(&value) + kFirstByte, 3);
  }
}

constexpr ScreenArea kWholeScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

class FramebufferPresenter final : public Presenter {
 public:
  explicit FramebufferPresenter(SDL_Window* window) : window_(window) {}

  bool Fit() override;
  bool PrepareFirstShow(const Screen& screen, bool x11_driver, int window_scale) override;
  void ShowWhole(const Screen& screen) override;
  PresentResult Present(const Screen& screen, const ScreenArea& area, double budget_seconds,
                        double seconds_per_pixel) override;
  ViewPlacement placement() const override { return view_; }
  bool events_in_screen_pixels() const override { return false; }

 private:
  // Copies `area` of the picture, scaled, into the surface; returns the rectangle of window
  // pixels written.
  SDL_Rect Draw(const Screen& screen, const ScreenArea& area);

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  int surface_width_ = 0;
  int surface_height_ = 0;
  std::array<Uint32, 16> colours_{};
  ViewPlacement view_;
  bool holds_whole_picture_ = false;  // the surface holds the picture as last drawn, whole
  bool bars_due_ = false;             // the whole window goes out with the next present
};

bool FramebufferPresenter::Fit() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface)
    throw PlatformFailure("cannot draw in the game's window: " + SdlReason("no framebuffer"));
  if (surface == surface_ && surface->w == surface_width_ && surface->h == surface_height_)
    return false;
  surface_ = surface;
  surface_width_ = surface->w;
  surface_height_ = surface->h;
  for (std::size_t i = 0; i < kPalette.size(); ++i)
    colours_[i] = SDL_MapRGB(surface->format, kPalette[i] >> 16 & 0xFF, kPalette[i] >> 8 & 0xFF,
                             kPalette[i] & 0xFF);
  view_.scale = std::max(1, std::min(surface->w / kScreenWidth, surface->h / kScreenHeight));
  view_.left = std::max(0, (surface->w - kScreenWidth * view_.scale) / 2);
  view_.top = std::max(0, (surface->h - kScreenHeight * view_.scale) / 2);
  // Black bars around the picture where the window is larger.
  const int view_width = kScreenWidth * view_.scale;
  const int view_height = kScreenHeight * view_.scale;
  const SDL_Rect bars[4] = {
      {0, 0, surface->w, view_.top},
      {0, view_.top + view_height, surface->w, surface->h - view_.top - view_height},
      {0, view_.top, view_.left, view_height},
      {view_.left + view_width, view_.top, surface->w - view_.left - view_width, view_height}};
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, colours_[0]);
  holds_whole_picture_ = false;
  bars_due_ = true;
  return true;
}

bool FramebufferPresenter::PrepareFirstShow(const Screen& screen, bool x11_driver, int) {
  Fit();
  Draw(screen, kWholeScreen);
  holds_whole_picture_ = true;
  // The server paints the picture itself the moment the window appears: no empty window
  // shows before the first update reaches it.
  if (!x11_driver || surface_->format->BytesPerPixel != 4 || surface_->pitch % 4 != 0) return false;
  const int row_pixels = surface_->pitch / 4;
  return SetX11Background(window_,
                          std::span(static_cast<const std::uint32_t*>(surface_->pixels),
                                    static_cast<std::size_t>(row_pixels) * surface_height_),
                          row_pixels, surface_height_, 1);
}

void FramebufferPresenter::ShowWhole(const Screen& screen) {
  Fit();  // the show may have brought a new surface
  if (!holds_whole_picture_) Draw(screen, kWholeScreen);
  SDL_UpdateWindowSurface(window_);
  bars_due_ = false;
}

PresentResult FramebufferPresenter::Present(const Screen& screen, const ScreenArea& area,
                                            double budget_seconds, double seconds_per_pixel) {
  // The framebuffer shows as many rows as fit before the deadline, from the top.
  ScreenArea shown_area = area;
  const double row_pixels =
      static_cast<double>(area.right - area.left + 1) * view_.scale * view_.scale;
  const double row_seconds = seconds_per_pixel * row_pixels;
  const int rows = area.bottom - area.top + 1;
  if (row_seconds > 0 && row_seconds * rows > budget_seconds) {
    const double fitting_rows = budget_seconds / row_seconds;
    if (fitting_rows < 1) return {.skipped = true};
    shown_area.bottom = area.top + static_cast<int>(fitting_rows) - 1;
  }
  const SDL_Rect shown = Draw(screen, shown_area);
  if (bars_due_) {
    SDL_UpdateWindowSurface(window_);  // the bars round the picture too
    bars_due_ = false;
  } else if (shown.w > 0 && shown.h > 0) {
    SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
  }
  return {.last_row = shown_area.bottom,
          .pixels = row_pixels * (shown_area.bottom - shown_area.top + 1)};
}

SDL_Rect FramebufferPresenter::Draw(const Screen& screen, const ScreenArea& area) {
  const int scale = view_.scale;
  // The window may be smaller than the picture: only what lies inside it is drawn.
  const int right = std::min(area.right, (surface_width_ - view_.left) / scale - 1);
  const int bottom = std::min(area.bottom, (surface_height_ - view_.top) / scale - 1);
  if (right < area.left || bottom < area.top) return {0, 0, 0, 0};
  const int count = right - area.left + 1;
  const int bytes_per_pixel = surface_->format->BytesPerPixel;
  const std::size_t row_bytes = static_cast<std::size_t>(count) * scale * bytes_per_pixel;
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  auto* base = static_cast<std::uint8_t*>(surface_->pixels);
  const std::span<const std::uint8_t> pixels = screen.pixels();
  for (int y = area.top; y <= bottom; ++y) {
    std::uint8_t* out =
        base + static_cast<std::ptrdiff_t>(view_.top + y * scale) * surface_->pitch +
        static_cast<std::ptrdiff_t>(view_.left + area.left * scale) * bytes_per_pixel;
    const std::uint8_t* source =
        &pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(area.left)];
    switch (bytes_per_pixel) {
      case 4:
        WriteScaledRow<std::uint32_t>(out, source, count, scale, colours_);
        break;
      case 3:
        WriteScaledRow24(out, source, count, scale, colours_);
        break;
      case 2:
        WriteScaledRow<std::uint16_t>(out, source, count, scale, colours_);
        break;
      default:
        WriteScaledRow<std::uint8_t>(out, source, count, scale, colours_);
        break;
    }
    for (int copy = 1; copy < scale; ++copy)
      std::memcpy(out + copy * surface_->pitch, out, row_bytes);
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  return {view_.left + area.left * scale, view_.top + area.top * scale, count * scale,
          (bottom - area.top + 1) * scale};
}

}  // namespace

std::unique_ptr<Presenter> MakeFramebufferPresenter(SDL_Window* window, std::string& failure) {
  SDL_ClearError();
  if (!SDL_GetWindowSurface(window)) {
    failure = SdlReason("this video driver has none");
    return nullptr;
  }
  return std::make_unique<FramebufferPresenter>(window);
}

}  // namespace tumbrix::platform
