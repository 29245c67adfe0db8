// The game in a browser page: the same program as on the desktop, on the web backend. What the
// desktop prints (a fatal start-up message) goes to the page as text.
#include <sstream>

#include "platform/web/web_platform.h"
#include "shell/program.h"

int main() {
  std::ostringstream console;
  int status = 0;
  {
    const auto platform = tumbrix::platform::CreateWebPlatform();
    tumbrix::Program program(*platform, console, console);
    status = program.Run();
  }
  tumbrix::platform::ReportWebGameEnded(status, console.str());
  return status;
}
