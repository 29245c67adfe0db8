// The game in a browser page: the same program as on the desktop, on the web backend. What the
// desktop prints (a fatal start-up message) goes to the page as text.
#include <string>
#include <string_view>

#include "platform/web/web_platform.h"
#include "shell/program.h"

namespace {

// Kept until the game ends, then shown on the page in one piece.
class PageConsole final : public tumbrix::Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

int main() {
  PageConsole console;
  int status = 0;
  {
    const auto platform = tumbrix::platform::CreateWebPlatform();
    tumbrix::Program program(*platform, console, console);
    status = program.Run();
  }
  tumbrix::platform::ReportWebGameEnded(status, console.text());
  return status;
}
