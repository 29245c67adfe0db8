// Local time, the environment and the message boxes on Windows.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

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

// What the player asked to see: a box of the game's own, in a fixed-width font, since the
// usage lines up its columns with spaces and a message box's font is proportional.
struct TextBox {
  std::wstring text;  // lines ended by CR LF, as a static control breaks them
  HFONT text_font = nullptr;
  HFONT button_font = nullptr;
};

constexpr int kBoxMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

std::wstring Utf16Lines(const std::string& utf8) {
  std::string crlf;
  for (const char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, crlf.data(), static_cast<int>(crlf.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, crlf.data(), static_cast<int>(crlf.size()), wide.data(), size);
  return wide;
}

// Lays the box out round its text once it exists: the text at its own size, the button below.
void LayOutTextBox(HWND dialog, const TextBox& box) {
  const HWND label = CreateWindowExW(0, L"STATIC", box.text.c_str(),
                                     WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0,
                                     0, 0, dialog, nullptr, nullptr, nullptr);
  const HWND button =
      CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                      0, 0, 0, dialog, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(box.text_font), FALSE);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(box.button_font), FALSE);
  RECT text_size{0, 0, 0, 0};
  if (const HDC dc = GetDC(label)) {
    const HGDIOBJ old_font = SelectObject(dc, box.text_font);
    DrawTextW(dc, box.text.c_str(), static_cast<int>(box.text.size()), &text_size,
              DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, old_font);
    ReleaseDC(label, dc);
  }
  // Never larger than the screen's work area: what does not fit is cut off.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE));
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int frame_width = frame.right - frame.left;
  const int frame_height = frame.bottom - frame.top;
  const int text_width =
      std::min<int>(text_size.right, work.right - work.left - frame_width - 2 * kBoxMargin);
  const int text_height = std::min<int>(
      text_size.bottom, work.bottom - work.top - frame_height - 3 * kBoxMargin - kButtonHeight);
  const int client_width = std::max(text_width, kButtonWidth) + 2 * kBoxMargin;
  const int client_height = text_height + kButtonHeight + 3 * kBoxMargin;
  MoveWindow(label, kBoxMargin, kBoxMargin, text_width, text_height, FALSE);
  MoveWindow(button, (client_width - kButtonWidth) / 2, client_height - kBoxMargin - kButtonHeight,
             kButtonWidth, kButtonHeight, FALSE);
  const int width = client_width + frame_width;
  const int height = client_height + frame_height;
  SetWindowPos(dialog, HWND_TOP, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height, 0);
  SetForegroundWindow(dialog);
  SetFocus(button);
}

INT_PTR CALLBACK TextBoxProcedure(HWND dialog, UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_INITDIALOG:
      LayOutTextBox(dialog, *reinterpret_cast<const TextBox*>(l_param));
      return FALSE;  // the focus is set
    case WM_COMMAND:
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

void ShowTextBox(std::string_view lines) {
  const std::string text = WithoutLastLineEnds(lines);
  WriteBoxTextForTests(text);
  TextBox box;
  box.text = Utf16Lines(text);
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
  // Where the box cannot be made, the system's own box says it all the same.
  if (answer <= 0) MessageBoxA(nullptr, text.c_str(), "Tumbrix", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void ShowFatalMessage(std::string_view lines) { ShowMessageBox(lines, MB_ICONERROR); }

void ShowInformationMessage(std::string_view lines) { ShowTextBox(lines); }

}  // namespace tumbrix::platform
