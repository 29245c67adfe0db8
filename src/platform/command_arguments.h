// The words the program was started with, and the output it was given to answer on.
#pragma once

#include <string>
#include <vector>

namespace tumbrix::platform {

// The arguments after the program's name, each in UTF-8. On Windows they are read from the
// system's own UTF-16 command line, so that no character is mapped onto a look-alike of the
// narrow code page on the way ("best fit" would make a full-width hyphen an ASCII one);
// elsewhere they are `argv` as it came.
std::vector<std::string> CommandArguments(int argc, char** argv);

// Whether the program was given a standard output. Always on Linux, where a closed one is a
// write that fails; a Windows program started without a console has none, and answers in its
// message box alone.
bool StandardOutputGiven();

}  // namespace tumbrix::platform
