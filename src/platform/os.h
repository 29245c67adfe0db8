// What the platform asks of the operating system, in one small part per system: files_posix.cpp
// and os_posix.cpp (Linux), files_windows.cpp and os_windows.cpp. The browser build has none:
// its one file is the picture the page hands over (web/web_files.cpp). Only the platform's own
// files include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/open_failure.h"

namespace tumbrix::platform::os {

// Opens `path` for reading bytes exactly as they are, without ever waiting, and keeps it only
// if it is a regular file. A descriptor, or -1 with `failure` and `error` set.
int OpenRegularFile(const std::string& path, OpenFailure& failure, std::string& error);
// Reads up to `size` bytes: the count, 0 at the end of the file, or -1 with `error` set.
std::ptrdiff_t ReadSome(int descriptor, std::uint8_t* data, std::size_t size, std::string& error);
void CloseFile(int descriptor);

// Seconds since local midnight, with fraction.
double LocalTimeOfDaySeconds();

// Sets an environment variable for the libraries the program loads, unless it is set already.
void SetEnvironmentDefault(const char* name, const char* value);

}  // namespace tumbrix::platform::os
