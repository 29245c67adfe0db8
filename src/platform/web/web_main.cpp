// The game in a browser page: the same program as on the desktop, on the web backend. What the
// desktop prints (a fatal start-up message) goes to the page as text.
#include <emscripten.h>

#include <sstream>

#include "platform/web/web_platform.h"
#include "shell/program.h"

namespace {

EM_JS(void, WebGameEnded, (int status, const char* console_text),
      { Module.tumbrix.ended(status, UTF8ToString(console_text)); });

}  // namespace

int main() {
  std::ostringstream console;
  int status = 0;
  {
    const auto platform = tumbrix::platform::CreateWebPlatform();
    tumbrix::Program program(*platform, console, console);
    status = program.Run();
  }
  WebGameEnded(status, console.str().c_str());
  return status;
}
