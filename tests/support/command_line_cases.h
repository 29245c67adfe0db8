// The command lines the game answers without playing, with what it writes: shared by the
// native program's test and the Windows program's test under Wine, so that both builds are held
// to the same answers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace tumbrix::testing {

struct AnswerCase {
  std::string name;
  std::vector<std::string> arguments;
  int status;
  std::string out;  // standard output, whole, with '\n' line ends
  std::string err;  // standard error, whole, with '\n' line ends
};

inline void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<AnswerCase> AnswerCases(const std::string& version) {
  const std::string hint = "\nTry 'tumbrix --help'.\n";
  const std::string levels = "; the levels are classic, good and strong";
  return {
      {"Help", {"--help"}, 0, UsageText(), ""},
      {"ShortHelp", {"-h"}, 0, UsageText(), ""},
      {"Version", {"--version"}, 0, "tumbrix " + version + "\n", ""},
      {"UnknownLevel",
       {"--computer=bogus"},
       2,
       "",
       "tumbrix: unknown level 'bogus'" + levels + hint},
      {"LevelInCapitals",
       {"--computer=STRONG"},
       2,
       "",
       "tumbrix: unknown level 'STRONG'" + levels + hint},
      {"UnknownOption", {"--frobnicate"}, 2, "", "tumbrix: unknown option '--frobnicate'" + hint},
      {"MissingLevel",
       {"--computer"},
       2,
       "",
       "tumbrix: the option '--computer' needs a level: classic, good or strong" + hint},
      // Full-width look-alikes are other characters, refused as such.
      {"FullWidthLevel",
       {"--computer=\uFF53\uFF54\uFF52\uFF4F\uFF4E\uFF47"},
       2,
       "",
       "tumbrix: unknown level '\uFF53\uFF54\uFF52\uFF4F\uFF4E\uFF47'" + levels + hint},
      {"FullWidthHelp",
       {"\uFF0D\uFF0Dhelp"},
       2,
       "",
       "tumbrix: unexpected argument '\uFF0D\uFF0Dhelp'" + hint},
      // Nothing typed reaches the terminal or the box as typed: a title set, a flood of bytes.
      {"TerminalTitleEscaped",
       {"--computer=\x1b]0;X\a"},
       2,
       "",
       "tumbrix: unknown level '\\x1b]0;X\\x07'" + levels + hint},
      {"LongLevelCutShort",
       {"--computer=" + std::string(10000, 'x')},
       2,
       "",
       "tumbrix: unknown level '" + std::string(40, 'x') + "'... (cut short: 10000 bytes in all)" +
           levels + hint},
  };
}

}  // namespace tumbrix::testing
