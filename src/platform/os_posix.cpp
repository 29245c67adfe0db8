// Local time, the environment and the message boxes (none) on POSIX systems.
#include <stdlib.h>
#include <time.h>

#include "platform/fatal_message.h"
#include "platform/os.h"

namespace tumbrix::platform::os {

double LocalTimeOfDaySeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

void SetEnvironmentDefault(const char* name, const char* value) { setenv(name, value, 0); }

}  // namespace tumbrix::platform::os

namespace tumbrix::platform {

// The console is where a POSIX system's player sees a program's messages.
void ShowFatalMessage(std::string_view) {}
void ShowInformationMessage(std::string_view) {}
std::unique_ptr<CopyableLineBox> ShowCopyableLine(std::string_view, std::string_view) {
  return nullptr;
}

}  // namespace tumbrix::platform
