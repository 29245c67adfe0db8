#include "default_picture.h"

#include <cmath>
#include <string_view>

#include "view/pit_layout.h"

namespace tumbrix::artwork {

namespace {

using platform::Screen;

enum Colour {
  kBlack = 0,
  kBlue = 1,
  kCyan = 3,
  kRed = 4,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

constexpr int kBackground = kBlue;

// The wooden board under the pits and stores.
constexpr int kBoardLeft = 8, kBoardTop = 58, kBoardRight = 631, kBoardBottom = 306;

// Lettering in any colour and size, from the screen's own 8 x 16 text cells.
void Letter(Screen& out, int x, int y, std::string_view text, int colour, int scale = 1) {
  Screen cells;
  cells.SetTextPosition(1, 1);
  cells.PrintText(text);
  const int width = platform::kCellWidth * static_cast<int>(text.size());
  for (int cy = 0; cy < platform::kCellHeight; ++cy) {
    for (int cx = 0; cx < width; ++cx) {
      if (cells.Pixel(cx, cy) == kWhite) {
        out.FillBox(x + scale * cx, y + scale * cy, x + scale * cx + scale - 1,
                    y + scale * cy + scale - 1, colour);
      }
    }
  }
}

int TextWidth(std::string_view text, int scale = 1) {
  return platform::kCellWidth * scale * static_cast<int>(text.size());
}

// Light upper and left edges, dark lower and right ones, `width` pixels deep; swapped colours
// make a sunken frame.
void Bevel(Screen& out, int x1, int y1, int x2, int y2, int light, int dark, int width) {
  for (int i = 0; i < width; ++i) {
    out.DrawLine(x1 + i, y1 + i, x2 - i, y1 + i, light);
    out.DrawLine(x1 + i, y1 + i, x1 + i, y2 - i, light);
    out.DrawLine(x1 + i, y2 - i, x2 - i, y2 - i, dark);
    out.DrawLine(x2 - i, y1 + i, x2 - i, y2 - i, dark);
  }
}

// A filled rectangle with corners rounded to `radius`.
void RoundedBox(Screen& out, int x1, int y1, int x2, int y2, int radius, int colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      const int cx = x < x1 + radius ? x1 + radius : (x > x2 - radius ? x2 - radius : x);
      const int cy = y < y1 + radius ? y1 + radius : (y > y2 - radius ? y2 - radius : y);
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
        out.FillBox(x, y, x, y, colour);
      }
    }
  }
}

// Brown planks with darker grain that waves along the board.
void Wood(Screen& out) {
  for (int y = kBoardTop; y <= kBoardBottom; ++y) {
    for (int x = kBoardLeft; x <= kBoardRight; ++x) {
      const double t = y + 5.0 * std::sin(x / 47.0) + 2.5 * std::sin(x / 13.0 + y / 29.0);
      const double band = std::fmod(t + 100.0, 13.0);
      int colour = kBrown;
      if (band < 1.0) colour = kRed;
      out.FillBox(x, y, x, y, colour);
    }
  }
}

void Board(Screen& out) {
  RoundedBox(out, kBoardLeft + 4, kBoardTop + 4, kBoardRight + 4, kBoardBottom + 4, 10, kBlack);
  RoundedBox(out, kBoardLeft, kBoardTop, kBoardRight, kBoardBottom, 10, kBrown);
  Screen grain;
  Wood(grain);
  for (int y = kBoardTop; y <= kBoardBottom; ++y) {
    for (int x = kBoardLeft; x <= kBoardRight; ++x) {
      if (out.Pixel(x, y) == kBrown) out.FillBox(x, y, x, y, grain.Pixel(x, y));
    }
  }
}

// A pit: a black frame where its highlight box is drawn, sunk into the wood.
void PitFrame(Screen& out, PositionIndex pit) {
  const int x = tumbrix::PitFrame(pit).left;
  const int y = tumbrix::PitFrame(pit).top;
  Bevel(out, x - 2, y - 2, x + 52, y + 83, kRed, kRed, 2);
  Bevel(out, x - 2, y - 2, x + 52, y + 83, kRed, kYellow, 1);
  out.FillBox(x, y, x + 50, y + 81, kBlack);
}

// A store: a black well for the corner marks, a grey rim round the checked inside.
void StoreFrame(Screen& out, PositionIndex store) {
  const int dx = store == 0 ? 0 : 500;
  RoundedBox(out, dx + 23, 63, dx + 117, 299, 9, kRed);
  RoundedBox(out, dx + 25, 65, dx + 115, 297, 8, kBlack);
  out.FillBox(dx + 38, 79, dx + 102, 283, kDarkGrey);
  out.FillBox(dx + 101, 80, dx + 102, 283, kLightGrey);
  out.FillBox(dx + 39, 282, dx + 102, 283, kLightGrey);
}

void Title(Screen& out) {
  constexpr std::string_view kTitle = "TUMBRIX";
  Letter(out, 27, 9, kTitle, kBlack, 3);
  Letter(out, 24, 6, kTitle, kYellow, 3);
  Letter(out, 24 + TextWidth(kTitle, 3) + 16, 32, "sow, capture, go again!", kLightCyan);
}

void PushButton(View& view, int d, SpriteName label) {
  Screen& out = view.screen();
  out.DrawBox(39, d + 319, 141, d + 381, kBlack);
  out.FillBox(42, d + 322, 138, d + 378, kLightGrey);
  view.ButtonFrame(1, d);
  view.SetReadPosition(label);
  view.LoadSprite(LastIndex(label));
  out.PutSprite(74, d + 342, view.sprite_buffer(), platform::PutMode::Replace);
}

void OptionBoxes(Screen& out) {
  struct Option {
    std::string_view caption;
    int outline;
    int caption_colour;
  };
  // Box 5 starts with the light-grey outline of a disabled box; 2 and 3 never work, and their
  // captions promise nothing.
  constexpr Option kOptions[5] = {{"Sound", kWhite, kWhite},
                                  {"(not used)", kDarkGrey, kDarkGrey},
                                  {"(not used)", kDarkGrey, kDarkGrey},
                                  {"Computer opponent", kWhite, kWhite},
                                  {"Computer moves first", kLightGrey, kLightGrey}};
  for (int k = 1; k <= 5; ++k) {
    const Option& option = kOptions[k - 1];
    const int y = 300 + 20 * k;
    out.FillBox(180, y, 195, y + 15, kBlack);
    out.DrawBox(180, y, 195, y + 15, option.outline);
    Letter(out, 203, y, option.caption, option.caption_colour);
  }
  // Sound starts on.
  out.DrawLine(181, 334, 194, 321, kLightMagenta);
  out.DrawLine(181, 321, 194, 334, kLightMagenta);
}

void StoneSelector(Screen& out) {
  Letter(out, 180, 428, "Stones per pit", kWhite);
  for (int n = 3; n <= 6; ++n) {
    const int cx = 68 + 40 * n;
    const int cy = 456;
    for (int y = cy - 9; y <= cy + 9; ++y) {
      for (int x = cx - 9; x <= cx + 9; ++x) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 <= 34) {
          out.FillBox(x, y, x, y, kBlack);
        } else if (d2 <= 78) {
          out.FillBox(x, y, x, y, (x - cx) + (y - cy) < 0 ? kWhite : kDarkGrey);
        }
      }
    }
    Letter(out, cx + 12, cy - 8, std::string(1, static_cast<char>('0' + n)), kWhite);
  }
  // Three stones per pit at the start, marked as the selector marks its choice.
  for (int radius = 1; radius <= 5; ++radius) out.DrawCircle(188, 456, radius, 8 - radius / 5);
}

// The plate over the read-out switch, with a mouse whose right button is lit.
void ReadoutPlate(Screen& out) {
  out.FillBox(380, 321, 600, 381, kCyan);
  Bevel(out, 380, 321, 600, 381, kLightCyan, kBlack, 2);
  RoundedBox(out, 392, 330, 413, 371, 7, kWhite);
  RoundedBox(out, 394, 332, 411, 369, 6, kLightGrey);
  out.FillBox(403, 333, 409, 347, kLightRed);
  out.DrawLine(402, 332, 402, 348, kBlack);
  out.DrawLine(394, 348, 411, 348, kBlack);
  Letter(out, 424, 334, "Right-click here", kBlack);
  Letter(out, 424, 352, "to count stones", kBlack);
}

void MessageWindow(Screen& out) {
  Bevel(out, 428, 396, 595, 467, kDarkGrey, kWhite, 2);
  out.FillBox(430, 398, 593, 465, kBlack);
}

}  // namespace

void DrawDefaultPicture(View& view) {
  Screen& out = view.screen();
  out.FillBox(0, 0, platform::kScreenWidth - 1, platform::kScreenHeight - 1, kBackground);
  Title(out);
  Board(out);
  for (PositionIndex position = 0; position < kPositionCount; ++position) {
    if (IsStore(position)) {
      StoreFrame(out, position);
    } else {
      PitFrame(out, position);
    }
    view.DrawEmptyPosition(position);
  }
  PushButton(view, 0, SpriteName::NewLabel);
  PushButton(view, 80, SpriteName::ExitLabel);
  OptionBoxes(out);
  StoneSelector(out);
  ReadoutPlate(out);
  MessageWindow(out);
}

void DrawGameInProgress(View& view) {
  // Counts after a few moves of a three-stone game: 36 stones in all.
  constexpr int kCounts[kPositionCount] = {4, 3, 0, 5, 4, 1, 2, 6, 4, 1, 0, 3, 2, 1};
  int colour = 0;
  for (PositionIndex position = 0; position < kPositionCount; ++position) {
    for (int i = 0; i < kCounts[position]; ++i) {
      view.DrawStone(position, static_cast<StoneColour>(colour));
      colour = (colour * 5 + 3 + i) % kStoneColourCount;
    }
  }
  view.HighlightPosition(11, true);
  MessagePanel panel;
  panel.lines = {"", "Tumbrix!", "Go Again!", ""};
  view.ShowMessages(panel);
}

}  // namespace tumbrix::artwork
