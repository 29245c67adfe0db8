// The indexed framebuffer and every drawing operation on it.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/screen.h"

namespace tumbrix::platform {
namespace {

constexpr std::uint8_t kFont[] = {
#include "font_8x16.inc"
};
constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 126;
// One byte per glyph row for the 95 characters from 32 to 126; a table of another length stops the
// build, as PrintText indexes it without a further check.
static_assert(sizeof kFont == (kLastGlyph - kFirstGlyph + 1) * kCellHeight);

constexpr int kGlyphColour = 15;
constexpr int kCellColour = 0;

// Byte i of a sprite record's pixel data: two to a word, the first in the low byte.
std::uint8_t SpriteByte(std::span<const std::int16_t> sprite, std::size_t i) {
  // The first two words are width and height. Byte 5 is therefore in word 2 + 5 / 2 = 4, in the
  // high half because 5 is odd.
  std::size_t word = 2 + i / 2;
  // A record shorter than its header claims reads as zero bits instead of past its end.
  if (word >= sprite.size()) return 0;
  auto bits = static_cast<std::uint16_t>(sprite[word]);
  return static_cast<std::uint8_t>(i % 2 == 0 ? bits & 0xFF : bits >> 8);
}

}  // namespace

Screen::Screen() : pixels_(static_cast<std::size_t>(kScreenWidth) * kFramebufferRows, 0) {}

void Screen::SetPixel(int x, int y, int colour) {
  // Clipping happens here, so the shapes, text and sprites may pass coordinates off the
  // framebuffer. The change is not recorded here: the drawing methods call MarkChanged once for a
  // whole shape.
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kFramebufferRows) return;
  pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(colour & 0x0F);
}

void Screen::MarkChanged(const ScreenArea& area) {
  // The generation rises on every call, even when the drawing changed no pixel; the area is
  // clipped to the framebuffer, as callers pass unclipped bounds.
  ++generation_;
  changed_area_.Include({std::max(area.left, 0), std::max(area.top, 0),
                         std::min(area.right, kScreenWidth - 1),
                         std::min(area.bottom, kFramebufferRows - 1)});
}

int Screen::Pixel(int x, int y) const {
  // Outside the framebuffer reads as colour 0, so CaptureArea stores zeros for the part of an area
  // beyond the edge.
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kFramebufferRows) return 0;
  return pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

void Screen::OpenGraphicsScreen() {
  ClearScreen();
  plane_mask_ = 0x0F;
  // Set directly, without SetDisplayRefresh, because ClearScreen has already raised the
  // generation.
  display_refresh_on_ = true;
}

void Screen::ClearScreen() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  // Text positions count from 1, so this is the top left cell. The plane mask is left as it was.
  text_row_ = 1;
  text_column_ = 1;
  MarkChanged({0, 0, kScreenWidth - 1, kFramebufferRows - 1});
}

void Screen::DrawLine(int x1, int y1, int x2, int y2, int colour) {
  MarkChanged({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
  // Bresenham: every step moves one pixel along the major axis, so both ends are set.
  int dx = std::abs(x2 - x1);
  int dy = -std::abs(y2 - y1);
  int step_x = x1 < x2 ? 1 : -1;
  int step_y = y1 < y2 ? 1 : -1;
  // From (0, 0) to (4, 2) the error starts at 4 - 2 = 2, and the pixels set are (0, 0), (1, 1),
  // (2, 1), (3, 2) and (4, 2).
  int error = dx + dy;
  int x = x1;
  int y = y1;
  while (true) {
    SetPixel(x, y, colour);
    if (x == x2 && y == y2) break;
    // Both tests below use this one value, taken before either changes the error; when both pass,
    // the step is diagonal.
    int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y += step_y;
    }
  }
}

void Screen::DrawBox(int x1, int y1, int x2, int y2, int colour) {
  // Corners may come in any order, since DrawLine runs in either direction.
  DrawLine(x1, y1, x2, y1, colour);
  DrawLine(x1, y2, x2, y2, colour);
  DrawLine(x1, y1, x1, y2, colour);
  DrawLine(x2, y1, x2, y2, colour);
}

void Screen::FillBox(int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) SetPixel(x, y, colour);
  MarkChanged({x1, y1, x2, y2});
}

void Screen::DrawCircle(int center_x, int center_y, int radius, int colour) {
  // Midpoint circle: one pixel per step in each octant, mirrored eight ways, so the outline
  // is closed, 8-connected and symmetric about both axes and both diagonals.
  int x = radius;
  int y = 0;
  // With radius 3 the decision goes -2, 1, 2 and the octant's points are (3, 0), (3, 1) and (2,
  // 2). Radius 0 sets the centre alone, and a negative radius sets no pixel.
  int decision = 1 - radius;
  while (y <= x) {
    const int points[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                              {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& point : points) SetPixel(center_x + point[0], center_y + point[1], colour);
    ++y;
    // A negative decision keeps x; otherwise x moves inward. Both updates use the coordinates
    // already advanced, so y must be raised first.
    if (decision < 0) {
      decision += 2 * y + 1;
    } else {
      --x;
      decision += 2 * (y - x) + 1;
    }
  }
  MarkChanged({center_x - radius, center_y - radius, center_x + radius, center_y + radius});
}

void Screen::FloodFill(int x, int y, int fill_colour, int border_colour) {
  // 4-connected: a fill never slips through the diagonal steps of an 8-connected outline.
  border_colour &= 0x0F;
  // A fill stays within kScreenHeight, while SetPixel and Pixel reach all kFramebufferRows rows.
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  if (Pixel(x, y) == border_colour) return;
  // Pixels of any colour but the border's are filled, including those already in the fill colour,
  // so colour alone cannot tell what is done. Without this record neighbours would queue each
  // other for ever.
  std::vector<bool> visited(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, false);
  std::vector<std::pair<int, int>> pending{{x, y}};
  ScreenArea filled;
  visited[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] = true;
  while (!pending.empty()) {
    auto [px, py] = pending.back();
    pending.pop_back();
    SetPixel(px, py, fill_colour);
    filled.Include({px, py, px, py});
    const int neighbours[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
    for (const auto& n : neighbours) {
      if (n[0] < 0 || n[0] >= kScreenWidth || n[1] < 0 || n[1] >= kScreenHeight) continue;
      std::size_t index =
          static_cast<std::size_t>(n[1]) * kScreenWidth + static_cast<std::size_t>(n[0]);
      if (visited[index] || pixels_[index] == border_colour) continue;
      // Marked when queued, not when painted, so a pixel enters the list only once however many
      // neighbours reach it.
      visited[index] = true;
      pending.push_back({n[0], n[1]});
    }
  }
  MarkChanged(filled);
}

void Screen::CaptureArea(int x1, int y1, int x2, int y2, std::span<std::int16_t> sprite) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int width = x2 - x1 + 1;
  int height = y2 - y1 + 1;
  auto words = static_cast<std::size_t>(SpriteRecordWords(width, height));
  // A buffer too small for the whole record is left untouched.
  if (sprite.size() < words) return;
  // The bytes are merged in with OR below, so old contents must be cleared first.
  std::fill(sprite.begin(), sprite.begin() + static_cast<std::ptrdiff_t>(words), std::int16_t{0});
  sprite[0] = static_cast<std::int16_t>(width);
  sprite[1] = static_cast<std::int16_t>(height);
  // Each plane's row is padded to whole bytes: a width of 10 takes 2 bytes a plane and 8 bytes a
  // row, plane 3 first. The padding bits stay 0.
  int block_bytes = (width + 7) / 8;
  std::size_t byte_index = 0;
  for (int row = 0; row < height; ++row) {
    for (int plane = 3; plane >= 0; --plane) {
      for (int b = 0; b < block_bytes; ++b, ++byte_index) {
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          int column = 8 * b + bit;
          if (column < width && (Pixel(x1 + column, y1 + row) >> plane & 1)) byte |= 0x80u >> bit;
        }
        auto& word = sprite[2 + byte_index / 2];
        auto bits = static_cast<std::uint16_t>(word);
        bits = static_cast<std::uint16_t>(byte_index % 2 == 0 ? bits | byte : bits | byte << 8);
        word = static_cast<std::int16_t>(bits);
      }
    }
  }
}

void Screen::PutSprite(int x, int y, std::span<const std::int16_t> sprite, PutMode mode) {
  if (sprite.size() < 2) return;
  int width = sprite[0];
  int height = sprite[1];
  if (width <= 0 || height <= 0) return;
  int block_bytes = (width + 7) / 8;
  for (int row = 0; row < height; ++row) {
    std::size_t row_start =
        static_cast<std::size_t>(row) * 4 * static_cast<std::size_t>(block_bytes);
    for (int column = 0; column < width; ++column) {
      int colour = 0;
      for (int block = 0; block < 4; ++block) {  // planes 3, 2, 1, 0
        // For width 10, column 9 is in the second byte of each plane's 2-byte block, at bit 7 - 9
        // % 8 = 6. This must match the order CaptureArea writes.
        std::size_t i = row_start + static_cast<std::size_t>(block * block_bytes + column / 8);
        if (SpriteByte(sprite, i) >> (7 - column % 8) & 1) colour |= 1 << (3 - block);
      }
      // And keeps the screen where the sprite holds 15 and clears it where the sprite holds 0;
      // other modes overwrite, colour 0 included.
      if (mode == PutMode::And) colour &= Pixel(x + column, y + row);
      SetPixel(x + column, y + row, colour);
    }
  }
  MarkChanged({x, y, x + width - 1, y + height - 1});
}

void Screen::SetTextPosition(int row, int column) {
  // Stored unchecked: PrintText passes over cells outside the text screen.
  text_row_ = row;
  text_column_ = column;
}

void Screen::PrintText(std::string_view text) {
  ScreenArea written;
  for (char character : text) {
    if (character == '\r' || character == '\n') {
      ++text_row_;
      text_column_ = 1;
      continue;
    }
    // Wrapping waits for the next printable character, so a line break right after a full row
    // moves down one row, not two.
    if (text_column_ > kTextColumns) {
      ++text_row_;
      text_column_ = 1;
    }
    int code = static_cast<unsigned char>(character);
    // Characters without a glyph print as the space, which still clears their cell to kCellColour.
    const std::uint8_t* glyph = (code >= kFirstGlyph && code <= kLastGlyph)
                                    ? &kFont[(code - kFirstGlyph) * kCellHeight]
                                    : &kFont[0];  // the blank
    int left = (text_column_ - 1) * kCellWidth;
    int top = (text_row_ - 1) * kCellHeight;
    // Nothing scrolls: below the last row the position goes on advancing but no pixel is written.
    if (text_row_ >= 1 && text_row_ <= kTextRows && text_column_ >= 1) {
      written.Include({left, top, left + kCellWidth - 1, top + kCellHeight - 1});
      for (int row = 0; row < kCellHeight; ++row)
        for (int column = 0; column < kCellWidth; ++column)
          SetPixel(left + column, top + row,
                   (glyph[row] >> (7 - column) & 1) ? kGlyphColour : kCellColour);
    }
    ++text_column_;
  }
  MarkChanged(written);
}

void Screen::PadToColumn(int column) {
  while (text_column_ < column) PrintText(" ");
}

// The mask governs WritePlaneBytes; SetPixel replaces all four bits whatever is selected.
void Screen::SelectPlanes(int plane_mask) { plane_mask_ = plane_mask & 0x0F; }

void Screen::WritePlaneBytes(int offset, std::span<const std::uint8_t> bytes) {
  // A whole picture goes through here at start-up: the selected planes' bits of a pixel are
  // set or cleared together.
  const auto planes = static_cast<std::uint8_t>(plane_mask_ & 0x0F);
  const auto others = static_cast<std::uint8_t>(~planes & 0x0F);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    long plane_offset = offset + static_cast<long>(i);
    // Bytes before or after the plane are skipped one by one, so a block that overlaps an edge
    // still writes its inner part.
    if (plane_offset < 0 || plane_offset >= kPlaneBytes) continue;
    std::uint8_t* pixel = &pixels_[static_cast<std::size_t>(plane_offset) * 8];
    const std::uint8_t byte = bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint8_t set = (byte >> (7 - bit) & 1) ? planes : std::uint8_t{0};
      // With only plane 2 selected (mask 4), a set bit turns colour 11 into 15 and a clear bit
      // turns 15 into 11.
      pixel[bit] = static_cast<std::uint8_t>((pixel[bit] & others) | set);
    }
  }
  // Whole rows: a plane byte holds eight pixels of one row.
  const long first = std::max(static_cast<long>(offset), 0L);
  // The last byte is inclusive, so an empty block, or one wholly outside the plane, gives last <
  // first and no rows.
  const long last = std::min(static_cast<long>(offset) + static_cast<long>(bytes.size()) - 1,
                             static_cast<long>(kPlaneBytes) - 1);
  ScreenArea rows;
  if (first <= last) {
    rows = {0, static_cast<int>(first / kPlaneBytesPerRow), kScreenWidth - 1,
            static_cast<int>(last / kPlaneBytesPerRow)};
  }
  MarkChanged(rows);
}

void Screen::SetDisplayRefresh(bool on) {
  // Only a real switch counts as a change, and no area is marked because the pixels stay the same.
  if (display_refresh_on_ != on) ++generation_;
  display_refresh_on_ = on;
}

}  // namespace tumbrix::platform
