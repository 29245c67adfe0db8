// The whole boundary between the game and the machine: the 16-colour screen, the pointer,
// the keyboard, the clock, the speaker and the picture file.
// Game code includes this header and nothing from the operating system or SDL.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tumbrix::platform {

// The PC timer: every pause and every tone length is counted in its ticks.
inline constexpr double kTicksPerSecond = 18.20648193359375;
// Tone lengths are played in whole units of 1/32 tick.
inline constexpr int kToneUnitsPerTick = 32;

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

// Result of a button read: presses since the last read of that button and where the last
// of them was, in 640 x 480 screen pixels.
struct ButtonPress {
  int count = 0;
  int x = 0;
  int y = 0;
};

inline constexpr int kLeftButton = 0;
inline constexpr int kRightButton = 1;
inline constexpr char kEscapeKey = 27;

// The machine: pointer, keyboard, clock and speaker over the shared screen. Three backends, each
// in its own folder: desktop/ (an SDL2 window and sound device), headless/ (scripted input,
// virtual time) and web/ (a browser page's canvas, input and Web Audio).
class Platform {
 public:
  virtual ~Platform() = default;

  Screen& screen() { return screen_; }

  // Pointer driver. The reset says whether a pointer exists and leaves it hidden.
  virtual bool ResetPointer() = 0;
  virtual void ShowPointer() = 0;
  virtual void HidePointer() = 0;
  // Presses of `button` (kLeftButton or kRightButton) since its previous read.
  virtual ButtonPress ReadButtonPress(int button) = 0;
  // Never blocks: "" when no key waits, one character, or "\0" followed by the scan code.
  virtual std::string ReadKey() = 0;
  // A main-loop pass that found nothing to do lets the machine rest: returns at the next
  // input event or after at most `max_seconds`, whichever comes first.
  virtual void WaitForInput(double max_seconds) = 0;

  // Clock: seconds since local midnight, with fraction; the count of timer ticks.
  virtual double TimeOfDaySeconds() = 0;
  virtual std::uint64_t TickCount() = 0;
  // Waits for n tick changes, n = seconds x ticks per second, rounded.
  virtual void Pause(double seconds) = 0;
  // The same pause, during which `work_slice` is called again and again until it returns true,
  // the machine handling its events between calls; when the work takes longer, the pause lasts
  // until it is done. Each call must be short: a few milliseconds. Where nothing needs handling,
  // the work may as well run first and the pause follow.
  virtual void PauseWhileWorking(double seconds, const std::function<bool()>& work_slice) {
    while (!work_slice()) {
    }
    Pause(seconds);
  }

  // Speaker. Returns at once unless 32 tones wait; then it waits until one has been taken.
  virtual void PlayTone(int frequency_hz, double duration_ticks) = 0;
  // Queues the tune's notes and rests and returns when they have played.
  virtual void PlayTune(std::string_view tune) = 0;
  // Plays out every queued tone; called before the program ends.
  virtual void FinishSound() = 0;

 protected:
  Screen screen_;
};

// A machine the game turns out not to run on: a window that cannot be made or never shows.
// The program ends with its message and status 1.
class PlatformFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The desktop backend on SDL2. With no display the pointer reset reports no driver; a display
// that cannot show the game's window throws PlatformFailure. With no sound device the tones
// drain silently at the same pace.
std::unique_ptr<Platform> CreateDesktopPlatform();

// A fatal start-up message where the player may not see the console: on Windows it also comes
// in a message box titled "Tumbrix" (the program has no console there); elsewhere the console
// is enough and nothing more is shown.
void ShowFatalMessage(std::string_view lines);

// Files in the current directory.
// The name of a regular file (or a link to one) matching `name` without regard to case;
// nullopt when there is none. Directories never match.
std::optional<std::string> FindRegularFile(std::string_view name);

// Why a file could not be opened.
enum class OpenFailure {
  NotFound,    // no such name, or it names no regular file (any more)
  CannotOpen,  // a regular file that may not be opened
};

// Reads a regular file front to back in blocks.
class FileReader {
 public:
  // Opens `path` without ever waiting, whatever kind of file it names, and keeps it only if it
  // is a regular file. nullopt with `failure` and `error` set when it cannot be read.
  static std::optional<FileReader> Open(const std::string& path, OpenFailure& failure,
                                        std::string& error);
  FileReader(FileReader&&) noexcept;
  FileReader& operator=(FileReader&&) noexcept;
  ~FileReader();
  // Fills `block` as far as the file goes (fewer bytes only at its end, 0 past it).
  // nullopt with `error` set on a read error.
  std::optional<std::size_t> ReadBlock(std::span<std::uint8_t> block, std::string& error);

 private:
  explicit FileReader(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace tumbrix::platform
