// Local time, the environment and the message boxes on Windows.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/fatal_message.h"
#include "platform/os.h"

namespace tumbrix::platform::os {

double LocalTimeOfDaySeconds() {
  // In 100 ns units, so that the fraction (the random seed's finest part) is kept whole.
  constexpr std::uint64_t kUnitsPerSecond = 10'000'000;
  constexpr std::uint64_t kUnitsPerDay = 86'400 * kUnitsPerSecond;
  FILETIME now{}, local{};
  GetSystemTimePreciseAsFileTime(&now);
  FileTimeToLocalFileTime(&now, &local);
  const std::uint64_t units =
      (static_cast<std::uint64_t>(local.dwHighDateTime) << 32 | local.dwLowDateTime) % kUnitsPerDay;
  return static_cast<double>(units / kUnitsPerSecond) +
         static_cast<double>(units % kUnitsPerSecond) / kUnitsPerSecond;
}

void SetEnvironmentDefault(const char* name, const char* value) {
  // Both the process environment and the C library's copy, which getenv reads.
  if (std::getenv(name) != nullptr) return;
  SetEnvironmentVariableA(name, value);
  _putenv_s(name, value);
}

}  // namespace tumbrix::platform::os

namespace tumbrix::platform {

namespace {

// Writes the text for the tests alone, which cannot read a box's text from the screen.
void WriteBoxTextForTests(const std::string& text) {
  if (const char* path = std::getenv("TUMBRIX_TEST_MESSAGE_BOX_FILE"); path && *path) {
    if (std::FILE* file = std::fopen(path, "wb")) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
  }
}

std::string WithoutLastLineEnds(std::string_view lines) {
  std::string text(lines);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void ShowMessageBox(std::string_view lines, UINT icon) {
  const std::string text = WithoutLastLineEnds(lines);
  WriteBoxTextForTests(text);
  MessageBoxA(nullptr, text.c_str(), "Tumbrix", MB_OK | icon | MB_SETFOREGROUND);
}

// What the player asked to see, and the line to pass on: a box of the game's own, in a
// fixed-width font, since the usage lines up its columns with spaces and a message box's font
// is proportional.
struct TextBox {
  std::wstring text;      // lines ended by CR LF, as a static control breaks them
  std::wstring copyable;  // the line to copy, if any, below the text
  HFONT text_font = nullptr;
  HFONT button_font = nullptr;
  // For a box beside the game: the box once it exists, and whether its owner wants it gone.
  std::mutex* mutex = nullptr;
  HWND* shown = nullptr;
  bool* unwanted = nullptr;
};

constexpr int kBoxMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kCopyButton = 100;
constexpr int kCopyField = 101;

std::wstring Utf16Lines(const std::string& utf8) {
  std::string crlf;
  for (const char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, crlf.data(), static_cast<int>(crlf.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, crlf.data(), static_cast<int>(crlf.size()), wide.data(), size);
  return wide;
}

HWND AddControl(HWND dialog, const wchar_t* kind, const std::wstring& text, DWORD style, int id,
                HFONT font) {
  const HWND control =
      CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

RECT TextSize(HWND control, HFONT font, const std::wstring& text) {
  RECT size{0, 0, 0, 0};
  if (const HDC dc = GetDC(control)) {
    const HGDIOBJ old_font = SelectObject(dc, font);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &size,
              DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, old_font);
    ReleaseDC(control, dc);
  }
  return size;
}

// Lays the box out round its text once it exists: the text at its own size, the line to copy
// below it in a field, the buttons at the foot.
void LayOutTextBox(HWND dialog, const TextBox& box) {
  const HWND label =
      AddControl(dialog, L"STATIC", box.text, SS_LEFTNOWORDWRAP | SS_NOPREFIX, -1, box.text_font);
  const bool copies = !box.copyable.empty();
  const HWND field = copies ? AddControl(dialog, L"EDIT", box.copyable,
                                         WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL,
                                         kCopyField, box.text_font)
                            : nullptr;
  const HWND copy = copies ? AddControl(dialog, L"BUTTON", L"Copy", WS_TABSTOP | BS_PUSHBUTTON,
                                        kCopyButton, box.button_font)
                           : nullptr;
  const HWND button =
      AddControl(dialog, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, box.button_font);
  const RECT text_size = TextSize(label, box.text_font, box.text);
  RECT field_size{0, 0, 0, 0};
  if (copies) field_size = TextSize(field, box.text_font, box.copyable);
  // The field's border and inner margins round its line.
  constexpr int kFieldPadding = 8;
  const int field_height = copies ? field_size.bottom + kFieldPadding : 0;
  // Never larger than the screen's work area: what does not fit is cut off (or, in the field,
  // scrolled).
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE));
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int frame_width = frame.right - frame.left;
  const int frame_height = frame.bottom - frame.top;
  const int widest = work.right - work.left - frame_width - 2 * kBoxMargin;
  const int field_rows = copies ? field_height + kBoxMargin : 0;
  const int text_width =
      std::min<int>(std::max<int>(text_size.right, field_size.right + kFieldPadding), widest);
  const int text_height =
      std::min<int>(text_size.bottom, work.bottom - work.top - frame_height - 3 * kBoxMargin -
                                          kButtonHeight - field_rows);
  const int buttons_width = copies ? 2 * kButtonWidth + kBoxMargin : kButtonWidth;
  const int client_width = std::max(text_width, buttons_width) + 2 * kBoxMargin;
  const int client_height = text_height + field_rows + kButtonHeight + 3 * kBoxMargin;
  MoveWindow(label, kBoxMargin, kBoxMargin, text_width, text_height, FALSE);
  if (copies)
    MoveWindow(field, kBoxMargin, 2 * kBoxMargin + text_height, text_width, field_height, FALSE);
  const int buttons_left = (client_width - buttons_width) / 2;
  const int buttons_top = client_height - kBoxMargin - kButtonHeight;
  if (copies) {
    MoveWindow(copy, buttons_left, buttons_top, kButtonWidth, kButtonHeight, FALSE);
    MoveWindow(button, buttons_left + kButtonWidth + kBoxMargin, buttons_top, kButtonWidth,
               kButtonHeight, FALSE);
  } else {
    MoveWindow(button, buttons_left, buttons_top, kButtonWidth, kButtonHeight, FALSE);
  }
  const int width = client_width + frame_width;
  const int height = client_height + frame_height;
  SetWindowPos(dialog, HWND_TOP, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height, 0);
  SetForegroundWindow(dialog);
  if (copies) {
    // Selected, so that Ctrl+C takes it at once.
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
  } else {
    SetFocus(button);
  }
}

INT_PTR CALLBACK TextBoxProcedure(HWND dialog, UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_INITDIALOG: {
      const TextBox& box = *reinterpret_cast<const TextBox*>(l_param);
      LayOutTextBox(dialog, box);
      if (box.mutex) {
        std::lock_guard lock(*box.mutex);
        if (*box.unwanted) {
          EndDialog(dialog, IDCANCEL);
        } else {
          *box.shown = dialog;
        }
      }
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(w_param) == kCopyButton) {
        const HWND field = GetDlgItem(dialog, kCopyField);
        SendMessageW(field, EM_SETSEL, 0, -1);
        SendMessageW(field, WM_COPY, 0, 0);
        SetFocus(field);
        return TRUE;
      }
      if (LOWORD(w_param) == IDOK || LOWORD(w_param) == IDCANCEL) {
        EndDialog(dialog, LOWORD(w_param));
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// Shows `box` until it is closed; false when it cannot be made.
bool RunTextBox(TextBox& box) {
  // The size of the system's message text; any fixed-width face the system has.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTW fixed = metrics.lfMessageFont;
  fixed.lfWeight = FW_NORMAL;
  fixed.lfItalic = FALSE;
  fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::wcsncpy(fixed.lfFaceName, L"Courier New", LF_FACESIZE - 1);
  box.text_font = CreateFontIndirectW(&fixed);
  box.button_font = CreateFontIndirectW(&metrics.lfMessageFont);
  // The box's own window, made from a template in memory: a titled, movable frame and no
  // controls, which the box adds once it knows the text's size. Its words are 2-byte aligned.
  struct alignas(DWORD) Template {
    DLGTEMPLATE dialog;
    WORD menu;
    WORD window_class;
    wchar_t title[8];
  };
  Template form{};
  form.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  std::wcsncpy(form.title, L"Tumbrix", 7);
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &form.dialog, nullptr,
                                                 &TextBoxProcedure, reinterpret_cast<LPARAM>(&box));
  DeleteObject(box.text_font);
  DeleteObject(box.button_font);
  return answer > 0;
}

void ShowTextBox(std::string_view lines) {
  const std::string text = WithoutLastLineEnds(lines);
  WriteBoxTextForTests(text);
  TextBox box;
  box.text = Utf16Lines(text);
  // Where the box cannot be made, the system's own box says it all the same.
  if (!RunTextBox(box)) MessageBoxA(nullptr, text.c_str(), "Tumbrix", MB_OK | MB_ICONINFORMATION);
}

// The box on a thread of its own, whose messages it handles itself: the game's loop neither
// waits for it nor needs to pass its keys on.
class LineBoxBesideTheGame final : public CopyableLineBox {
 public:
  LineBoxBesideTheGame(std::string_view heading, std::string_view line) {
    box_.text = Utf16Lines(WithoutLastLineEnds(heading));
    box_.copyable = Utf16Lines(WithoutLastLineEnds(line));
    box_.mutex = &mutex_;
    box_.shown = &shown_;
    box_.unwanted = &unwanted_;
    WriteBoxTextForTests(WithoutLastLineEnds(heading) + "\n" + WithoutLastLineEnds(line));
    thread_ = std::thread([this] { RunTextBox(box_); });
  }
  ~LineBoxBesideTheGame() override {
    {
      std::lock_guard lock(mutex_);
      unwanted_ = true;
      if (shown_) PostMessageW(shown_, WM_CLOSE, 0, 0);
    }
    thread_.join();
  }

 private:
  std::mutex mutex_;
  HWND shown_ = nullptr;
  bool unwanted_ = false;
  TextBox box_;
  std::thread thread_;
};

}  // namespace

void ShowFatalMessage(std::string_view lines) { ShowMessageBox(lines, MB_ICONERROR); }

void ShowInformationMessage(std::string_view lines) { ShowTextBox(lines); }

std::unique_ptr<CopyableLineBox> ShowCopyableLine(std::string_view heading, std::string_view line) {
  return std::make_unique<LineBoxBesideTheGame>(heading, line);
}

}  // namespace tumbrix::platform
