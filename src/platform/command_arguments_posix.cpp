#include "platform/command_arguments.h"

namespace tumbrix::platform {

std::vector<std::string> CommandArguments(int argc, char** argv) {
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool StandardOutputGiven() { return true; }

}  // namespace tumbrix::platform
