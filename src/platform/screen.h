// The one 16-colour screen every drawing operation writes into and every backend shows.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tumbrix::platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
// Plane writes may run on below the screen to 40000 bytes a plane: rows 480-499, never shown.
inline constexpr int kFramebufferRows = 500;
inline constexpr int kPlaneBytesPerRow = kScreenWidth / 8;
inline constexpr int kPlaneBytes = kPlaneBytesPerRow * kFramebufferRows;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 30;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// The standard 16-colour palette as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

enum class PutMode { Replace, And };

// A rectangle of framebuffer pixels, both corners included.
struct ScreenArea {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;

  bool empty() const { return right < left || bottom < top; }
  void Include(const ScreenArea& other) {
    if (other.empty()) return;
    if (empty()) {
      *this = other;
      return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
  }
  bool operator==(const ScreenArea&) const = default;
};

// A sprite record: word 0 width, word 1 height, then per row four blocks of (width + 7) / 8
// bytes for planes 3, 2, 1, 0, two bytes to a word with the first in the low byte.
inline constexpr int SpriteRecordWords(int width, int height) {
  return 2 + 2 * height * ((width + 7) / 8);
}

// The one screen: an indexed framebuffer of 640 x 500 pixels (the last 20 rows unseen).
// Every drawing operation writes here; the backends only show it.
class Screen {
 public:
  Screen();

  void OpenGraphicsScreen();  // cleared to colour 0, text position at row 1, column 1
  void ClearScreen();
  void DrawLine(int x1, int y1, int x2, int y2, int colour);
  void DrawBox(int x1, int y1, int x2, int y2, int colour);
  void FillBox(int x1, int y1, int x2, int y2, int colour);
  void DrawCircle(int center_x, int center_y, int radius, int colour);
  void FloodFill(int x, int y, int fill_colour, int border_colour);
  // Stores the rectangle as a sprite record; `sprite` must hold SpriteRecordWords words.
  void CaptureArea(int x1, int y1, int x2, int y2, std::span<std::int16_t> sprite);
  void PutSprite(int x, int y, std::span<const std::int16_t> sprite, PutMode mode);

  // Text cells: rows and columns count from 1; glyphs in colour 15 on colour 0.
  void SetTextPosition(int row, int column);
  void PrintText(std::string_view text);
  void PadToColumn(int column);

  // Direct plane writes: bit p of the mask selects plane p.
  void SelectPlanes(int plane_mask);
  void WritePlaneBytes(int offset, std::span<const std::uint8_t> bytes);
  void SetDisplayRefresh(bool on);

  int Pixel(int x, int y) const;
  bool display_refresh_on() const { return display_refresh_on_; }
  // Goes up with every change of the pixels or of display refresh, so that a backend can
  // skip a present when nothing changed.
  std::uint64_t generation() const { return generation_; }
  // 640 x 500 colour indices, row by row.
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  // The smallest rectangle holding every pixel written since ForgetChangedArea: a backend
  // copies only that much to the display.
  const ScreenArea& changed_area() const { return changed_area_; }
  void ForgetChangedArea() { changed_area_ = {}; }

 private:
  void SetPixel(int x, int y, int colour);
  // Records a drawing operation that may have written inside `area`.
  void MarkChanged(const ScreenArea& area);

  std::vector<std::uint8_t> pixels_;
  int text_row_ = 1;
  int text_column_ = 1;
  int plane_mask_ = 0x0F;
  bool display_refresh_on_ = true;
  std::uint64_t generation_ = 0;
  ScreenArea changed_area_;
};

}  // namespace tumbrix::platform
