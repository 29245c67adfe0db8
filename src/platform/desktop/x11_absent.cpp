// A build without Xlib: the window shows what SDL draws in it, and idle waits sleep in SDL's
// event queue.
#include "platform/desktop/x11_connection.h"
#include "platform/desktop/x11_first_window.h"

namespace tumbrix::platform {

int X11ConnectionOf(SDL_Window*) { return -1; }

bool X11EventsPending(SDL_Window*) { return false; }

void WaitForX11Input(int, int, int, int) {}

bool SetX11Background(SDL_Window*, std::span<const std::uint32_t>, int, int, int) { return false; }

void ListenToTakenOverWindow(SDL_Window*) {}

void ClearX11Background(SDL_Window*) {}

// Without Xlib the window is always SDL's own.
std::unique_ptr<X11FirstWindow> X11FirstWindow::Open() { return nullptr; }
X11FirstWindow::~X11FirstWindow() = default;
void X11FirstWindow::UsableSize(int&, int&) const {}
void X11FirstWindow::Create(int, int, const char*) {}
void X11FirstWindow::SetTitle(const char*) {}
void X11FirstWindow::Show(std::span<const std::uint32_t>, int, int, int) {}
bool X11FirstWindow::Viewable() { return false; }
void X11FirstWindow::DeliverInputTo(InputState&, std::function<ViewPlacement()>) {}
bool X11FirstWindow::ReadEvents() { return false; }
bool X11FirstWindow::TakeFullScreenRequest() { return false; }
bool X11FirstWindow::EventsQueued() { return false; }
void X11FirstWindow::RunWhileAnswering(const std::function<void()>& work) { work(); }
int X11FirstWindow::connection() const { return -1; }
void X11FirstWindow::ClearBackground() {}

}  // namespace tumbrix::platform
