// Local time, the environment and the message boxes on Windows.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

void ShowMessageBox(std::string_view lines, UINT icon) {
  std::string text(lines);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // For the tests alone, which cannot read a box's text from the screen: the text, to a file.
  if (const char* path = std::getenv("TUMBRIX_TEST_MESSAGE_BOX_FILE"); path && *path) {
    if (std::FILE* file = std::fopen(path, "wb")) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
  }
  MessageBoxA(nullptr, text.c_str(), "Tumbrix", MB_OK | icon | MB_SETFOREGROUND);
}

}  // namespace

void ShowFatalMessage(std::string_view lines) { ShowMessageBox(lines, MB_ICONERROR); }

void ShowInformationMessage(std::string_view lines) { ShowMessageBox(lines, MB_ICONINFORMATION); }

}  // namespace tumbrix::platform
