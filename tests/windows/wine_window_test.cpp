// The Windows program, as unpacked from its ZIP, under Wine on a virtual X display: its first
// screen against the picture file's, a deal, a move, every way it ends, every reason it ends
// at start-up said in a box, a named level played by the computer, and the command line's
// answers, the same as the native program's. Run by
// scripts/windows --test, which makes the Wine prefix and the display and names the folder
// (TUMBRIX_WINDOWS_FOLDER).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "shell/background_picture.h"
#include "shell/command_line.h"
#include "support/command_line_cases.h"
#include "support/waiting.h"
#include "support/x11_snapshot.h"
#include "support/x11_window.h"
#include "view/control_layout.h"
#include "view/pit_layout.h"

namespace tumbrix {
namespace {

namespace fs = std::filesystem;
using platform::kPalette;
using platform::kScreenHeight;
using platform::kScreenWidth;
using testing::KeysHeld;
using testing::Output;
using testing::Snapshot;
using testing::TakeSnapshot;
using testing::WaitFor;
using testing::WindowPlace;
using testing::WindowsNamed;

// Wine starts a program in seconds, more on a loaded machine: a guard against a hang only.
constexpr double kStartTimeoutSeconds = 90.0;

// 640 x 480 colours as shown, row by row.
using Image = std::vector<std::uint32_t>;

void RunCommand(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

Image Cut(const Snapshot& snapshot, int left, int top) {
  Image image;
  if (left < 0 || top < 0 || left + kScreenWidth > snapshot.width ||
      top + kScreenHeight > snapshot.height)
    return image;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) image.push_back(snapshot.At(left + x, top + y));
  return image;
}

// The windows of the game's title shown now (a closed one may linger unmapped), with where
// they are.
std::vector<WindowPlace> ShownWindows() { return WindowsNamed("Tumbrix", true); }

bool Shown(const std::string& window_id) {
  for (const WindowPlace& window : ShownWindows())
    if (window.id == window_id) return true;
  return false;
}

// Answers a message box by a click on its one button, OK, at the middle of its foot. A click,
// not a key: xdotool sends a key to the window with the focus through XTest, and its release to
// a window without it as an event of its own; a box that goes at the press takes the focus with
// it, so the server keeps the key down, and its repeats would answer every box after it.
std::string ClickOk(const WindowPlace& box) {
  return "xdotool mousemove " + std::to_string(box.left + box.width / 2) + " " +
         std::to_string(box.top + box.height - 22) + " click 1 2>/dev/null";
}

// Each case leaves no key down: one left held would act in every later case.
void ExpectNoKeyHeld() {
  EXPECT_EQ(KeysHeld(), std::vector<std::string>{}) << "a key stays held on the display";
}

// A program started in `folder`, its output going to files there, their names after `file_prefix`:
// two programs in one folder keep their streams apart.
class Program {
 public:
  Program(const fs::path& folder, std::vector<std::string> command,
          std::vector<std::pair<std::string, std::string>> environment,
          std::string file_prefix = "")
      : folder_(folder), name_(std::move(file_prefix)) {
    const std::string out = name_ + "stdout.txt";
    const std::string err = name_ + "stderr.txt";
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
      ::_exit(125);
    std::vector<char*> arguments;
    for (std::string& argument : command) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether it has ended; it is left to be reaped.
  bool HasEnded() const {
    siginfo_t info{};
    return pid_ > 0 &&
           ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }
  // Waits for its end and reaps it: its exit status.
  int Reap() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // A file it wrote in its folder, under its name: "stdout.txt", "stderr.txt" or one it was told
  // to.
  std::string OutputFile(const std::string& file_name) const {
    std::ifstream file(folder_ / (name_ + file_name));
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

 private:
  fs::path folder_;
  std::string name_;
  pid_t pid_ = -1;
};

// The first screen the picture file gives: the picture itself, every pixel.
Image PictureImage(const platform::Screen& picture) {
  Image image;
  image.reserve(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      image.push_back(kPalette[static_cast<std::size_t>(picture.Pixel(x, y))]);
  return image;
}

// What a case does to the running program.
enum class Step {
  kFirstScreenIsThePicture,
  // The window manager has given the window the whole display, and the picture sits at the
  // middle of it, at the scale that fits.
  kPictureCentredInTheFilledDisplay,
  // The picture, with the computer-opponent box ticked as its toggle ticks it.
  kFirstScreenHasTheComputerBoxTicked,
  kComputerMovesFirstTicked,  // a click on the fifth box, its cross seen
  kSpaceDeals,
  kComputerOpens,  // the computer empties the case's `opening_pit` first
  kClickSowsPit9,
  kEscape,
  kComputerMovesFirst,  // the computer opponent's box ticked, then its first move's
  kSpaceDealsAndTheComputerThinks,
  kCloseBox,
  kAltF4,
  kLogOff,
  kMessageBoxAccepted,
  // Until the program ends, its window (while there is one) shows "Thinking....": the
  // computer's move was never played.
  kThinkingToTheEnd,
};

// Where the program is started from.
enum class From {
  kZip,                // a folder with what the ZIP holds, or only the program
  kInstallerShortcut,  // the Start menu entry the installer made (TUMBRIX_WINDOWS_SHORTCUT)
  // Its entry for the strong computer (TUMBRIX_WINDOWS_STRONG_SHORTCUT)
  kStrongShortcut,
};

// The picture beside the program.
enum class Picture {
  kPresent,
  kMissing,
  kLocked,  // held open with no sharing by another program
};

struct WineCase {
  const char* name;
  From from;
  Picture picture;
  std::vector<Step> steps;
  int status;           // for a start from the shortcut, that of `start /wait`
  const char* console;  // what the program prints on standard output
  // What its box says where it shows one: the start of the text; the text is also what the
  // program wrote on its two streams, console first.
  const char* box = nullptr;
  // Under a window manager that fills the display with every window, as a phone's or a
  // kiosk's does; else under none, Wine drawing the frame itself.
  bool filling_window_manager = false;
  std::vector<std::string> arguments = {};  // after the program's name, from the ZIP
  int opening_pit = 0;                      // for kComputerOpens
};

void PrintTo(const WineCase& c, std::ostream* out) { *out << c.name; }

// Lines end as Windows programs end them.
constexpr char kNoPicture[] = "Critical Error:\r\nFile: TUMBRIX!.DAT not found.\r\n";

class WineWindowTest : public ::testing::TestWithParam<WineCase> {
 protected:
  static void SetUpTestSuite() {
    const char* folder = std::getenv("TUMBRIX_WINDOWS_FOLDER");
    if (folder == nullptr || std::getenv("WINEPREFIX") == nullptr) return;
    windows_folder_ = new fs::path(folder);
    picture_ = new platform::Screen;
    picture_->OpenGraphicsScreen();
    ASSERT_FALSE(LoadBackgroundPicture(*picture_, TUMBRIX_PICTURE_PATH).has_value());
    first_screen_ = new Image(PictureImage(*picture_));
  }
  static void TearDownTestSuite() {
    delete windows_folder_;
    delete picture_;
    delete first_screen_;
    windows_folder_ = nullptr;
    picture_ = nullptr;
    first_screen_ = nullptr;
  }

  void SetUp() override {
    if (windows_folder_ == nullptr)
      GTEST_FAIL() << "needs TUMBRIX_WINDOWS_FOLDER and WINEPREFIX: run by scripts/windows --test";
    ASSERT_EQ(first_screen_->size(), std::size_t{kScreenWidth * kScreenHeight});
    folder_ = fs::temp_directory_path() /
              ("tumbrix_wine_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(*windows_folder_ / "tumbrix.exe", folder_ / "tumbrix.exe");
    if (GetParam().picture != Picture::kMissing)
      fs::copy_file(*windows_folder_ / "TUMBRIX!.DAT", folder_ / "TUMBRIX!.DAT");
    if (GetParam().picture == Picture::kLocked) {
      const char* locker = std::getenv("TUMBRIX_WINDOWS_LOCKER");
      ASSERT_NE(locker, nullptr) << "scripts/windows --test names the locking program";
      fs::copy_file(locker, folder_ / "hold_file_locked.exe");
      locker_.emplace(
          folder_,
          std::vector<std::string>{"wine", "hold_file_locked.exe", "TUMBRIX!.DAT", "held.txt"},
          std::vector<std::pair<std::string, std::string>>{}, "holder_");
      ASSERT_TRUE(WaitFor([&] { return fs::exists(folder_ / "held.txt") || locker_->HasEnded(); },
                          kStartTimeoutSeconds));
      ASSERT_TRUE(fs::exists(folder_ / "held.txt")) << "the picture could not be held open";
    }
  }
  void TearDown() override {
    game_.reset();
    locker_.reset();
    if (window_manager_) StopWindowManager();
    if (!folder_.empty()) fs::remove_all(folder_);
    ExpectNoKeyHeld();
  }

  // Wine hands its windows to the window manager only when told to; the prefix is set to
  // draw them itself, for the cases without one.
  static void SetWineManagesWindows(bool managed) {
    RunCommand(std::string("wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /d ") +
               (managed ? "Y" : "N") + " /f >/dev/null 2>&1");
  }
  void StartWindowManager() {
    window_manager_.emplace(
        folder_, std::vector<std::string>{"matchbox-window-manager", "-use_titlebar", "no"},
        std::vector<std::pair<std::string, std::string>>{}, "manager_");
    ASSERT_TRUE(window_manager_->started());
    // It names itself on the root window once it manages windows.
    ASSERT_TRUE(WaitFor(
        [&] {
          return Output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
                     std::string::npos ||
                 window_manager_->HasEnded();
        },
        kStartTimeoutSeconds));
    ASSERT_FALSE(window_manager_->HasEnded()) << window_manager_->OutputFile("stderr.txt");
    SetWineManagesWindows(true);
  }
  void StopWindowManager() {
    window_manager_.reset();
    // The next cases have no manager: none may seem to be there.
    RunCommand("xprop -root -remove _NET_SUPPORTING_WM_CHECK");
    SetWineManagesWindows(false);
  }

  void Start() {
    if (GetParam().filling_window_manager) StartWindowManager();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> command{"wine", "tumbrix.exe"};
    command.insert(command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const bool started_through_start = GetParam().from != From::kZip;
    if (started_through_start) {
      const char* name = GetParam().from == From::kInstallerShortcut
                             ? "TUMBRIX_WINDOWS_SHORTCUT"
                             : "TUMBRIX_WINDOWS_STRONG_SHORTCUT";
      const char* shortcut = std::getenv(name);
      if (shortcut == nullptr) GTEST_FAIL() << "no " << name << ": no installed game";
      // Started as the Start menu starts it: in the folder the shortcut names.
      command = {"wine", "start", "/wait", shortcut};
    }
    // No sound device: the game plays silently at the same pace.
    game_.emplace(folder_, command,
                  std::vector<std::pair<std::string, std::string>>{
                      {"WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv="},
                      {"TUMBRIX_TEST_MESSAGE_BOX_FILE", "box.txt"}});
    ASSERT_TRUE(game_->started());
    ASSERT_TRUE(WaitFor(
        [&] {
          // Shown or not: a game that ends at start-up with a box has made its window but never
          // shows it (tried: with shown windows only, the box cases find none).
          for (const WindowPlace& window : WindowsNamed("Tumbrix"))
            if (window.width >= kScreenWidth) window_ = window;
          // `start` may return before the game it started has even shown its window.
          return !window_.id.empty() || (!started_through_start && game_->HasEnded());
        },
        kStartTimeoutSeconds))
        << "no game window";
    ASSERT_FALSE(window_.id.empty())
        << "the program ended with status " << game_->Reap() << " and no window; it wrote:\n"
        << game_->OutputFile("stdout.txt") << game_->OutputFile("stderr.txt");
  }

  // Where in the window the 640 x 480 first screen sits: Wine draws the frame itself, without a
  // window manager. Found where `first_screen` shows whole, every pixel of it.
  bool FindClientArea(const Image& first_screen) {
    return WaitFor(
        [&] {
          const Snapshot snapshot = TakeSnapshot();
          for (int dy = 0; dy + kScreenHeight <= window_.height; ++dy)
            for (int dx = 0; dx + kScreenWidth <= window_.width; ++dx) {
              if (Cut(snapshot, window_.left + dx, window_.top + dy) == first_screen) {
                client_left_ = window_.left + dx;
                client_top_ = window_.top + dy;
                return true;
              }
            }
          return false;
        },
        kStartTimeoutSeconds);
  }

  // The game's window once it shows: the one found at the start may be an earlier game's,
  // closed but not yet gone.
  void TakeShownWindow() {
    for (const WindowPlace& window : ShownWindows())
      if (window.width >= kScreenWidth) window_ = window;
  }

  std::uint32_t PictureAt(int x, int y) const {
    return kPalette[static_cast<std::size_t>(picture_->Pixel(x, y))];
  }
  int Changed(const Snapshot& snapshot, int x1, int y1, int x2, int y2) const {
    int changed = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        changed += snapshot.At(client_left_ + x, client_top_ + y) != PictureAt(x, y);
    return changed;
  }
  // The message panel's second line reads "Thinking....".
  bool ShowsThinking(const Snapshot& snapshot) const {
    constexpr int kRow = 27;
    constexpr int kColumn = 55;
    constexpr char kThinking[] = "Thinking....";
    platform::Screen text;
    text.OpenGraphicsScreen();
    text.SetTextPosition(kRow, kColumn);
    text.PrintText(kThinking);
    for (int y = (kRow - 1) * 16; y < kRow * 16; ++y)
      for (int x = (kColumn - 1) * 8;
           x < (kColumn - 1 + static_cast<int>(sizeof kThinking) - 1) * 8; ++x)
        if (snapshot.At(client_left_ + x, client_top_ + y) !=
            kPalette[static_cast<std::size_t>(text.Pixel(x, y))])
          return false;
    return true;
  }
  bool Ticked(const Snapshot& snapshot, int x, int y) const {
    return snapshot.At(client_left_ + x, client_top_ + y) == kPalette[13];
  }
  static std::array<int, 4> PitInsideCorners(int pit) {
    const ControlRect inside = tumbrix::PitInside(static_cast<PositionIndex>(pit));
    return {inside.left, inside.top, inside.right, inside.bottom};
  }

  void Take(Step step) {
    switch (step) {
      case Step::kFirstScreenIsThePicture:
        ASSERT_TRUE(FindClientArea(*first_screen_))
            << "the first screen never equalled the picture";
        TakeShownWindow();
        break;
      case Step::kPictureCentredInTheFilledDisplay: {
        int display_width = 0;
        int display_height = 0;
        std::istringstream(Output("xdotool getdisplaygeometry")) >> display_width >> display_height;
        ASSERT_GT(display_width, kScreenWidth);
        ASSERT_GT(display_height, kScreenHeight);
        ASSERT_TRUE(WaitFor([&] {
          for (const WindowPlace& window : ShownWindows())
            if (window.id == window_.id) window_ = window;
          return window_.width == display_width && window_.height == display_height;
        })) << "the window manager left the window at "
            << window_.width << " x " << window_.height;
        // The scale that fits, and the picture centred: any other place leaves part of it
        // outside what the window shows, or off the middle.
        ASSERT_EQ(std::min(display_width / kScreenWidth, display_height / kScreenHeight), 1)
            << "the picture is compared at scale 1";
        client_left_ = window_.left + (window_.width - kScreenWidth) / 2;
        client_top_ = window_.top + (window_.height - kScreenHeight) / 2;
        bool in_the_corner = false;
        EXPECT_TRUE(WaitFor([&] {
          const Snapshot snapshot = TakeSnapshot();
          in_the_corner = Cut(snapshot, window_.left, window_.top) == *first_screen_;
          return Cut(snapshot, client_left_, client_top_) == *first_screen_;
        })) << "the picture is not whole at the middle of the window, "
            << window_.width << " x " << window_.height << " at " << window_.left << ", "
            << window_.top << (in_the_corner ? ": it is in the top-left corner" : "");
        break;
      }
      case Step::kFirstScreenHasTheComputerBoxTicked: {
        // The fourth box's cross in light magenta, the fifth's outline white and its cross
        // black: what ticking the fourth draws.
        platform::Screen ticked = *picture_;
        const ControlRect cross = OptionBoxRect(3).Inset(1);
        ticked.DrawLine(cross.left, cross.bottom, cross.right, cross.top, 13);
        ticked.DrawLine(cross.left, cross.top, cross.right, cross.bottom, 13);
        const ControlRect fifth = OptionBoxRect(4);
        ticked.DrawBox(fifth.left, fifth.top, fifth.right, fifth.bottom, 15);
        const ControlRect fifth_cross = fifth.Inset(1);
        ticked.DrawLine(fifth_cross.left, fifth_cross.top, fifth_cross.right, fifth_cross.bottom,
                        0);
        ticked.DrawLine(fifth_cross.left, fifth_cross.bottom, fifth_cross.right, fifth_cross.top,
                        0);
        ASSERT_TRUE(FindClientArea(PictureImage(ticked)))
            << "the first screen never showed the picture with the computer-opponent box ticked";
        TakeShownWindow();
        break;
      }
      case Step::kComputerMovesFirstTicked: {
        const ControlRect fifth = OptionBoxRect(4);
        RunCommand("xdotool mousemove " + std::to_string(client_left_ + fifth.left + 7) + " " +
                   std::to_string(client_top_ + fifth.top + 7) + " click 1");
        // A key read in the same pass as the press would take the pass: the cross comes first.
        ASSERT_TRUE(WaitFor([&] {
          const Snapshot snapshot = TakeSnapshot();
          for (int i = 1; i <= 14; ++i)
            if (snapshot.At(client_left_ + fifth.left + i, client_top_ + fifth.top + i) !=
                kPalette[13])
              return false;
          return true;
        })) << "the fifth box was not ticked";
        break;
      }
      case Step::kComputerOpens: {
        // From a fresh deal, the first upper pit to be emptied.
        std::vector<int> emptied;
        ASSERT_TRUE(WaitFor([&] {
          const Snapshot snapshot = TakeSnapshot();
          for (int pit = 1; pit <= 6; ++pit) {
            const auto [x1, y1, x2, y2] = PitInside(pit);
            if (Changed(snapshot, x1, y1, x2, y2) == 0) emptied.push_back(pit);
          }
          return !emptied.empty();
        })) << "the computer did not move";
        EXPECT_EQ(emptied, std::vector<int>{GetParam().opening_pit});
        break;
      }
      case Step::kSpaceDeals:
        RunCommand("xdotool key --window " + window_.id + " space");
        ASSERT_TRUE(WaitFor([&] {
          const Snapshot snapshot = TakeSnapshot();
          for (int pit : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}) {
            const auto [x1, y1, x2, y2] = PitInsideCorners(pit);
            if (Changed(snapshot, x1, y1, x2, y2) == 0) return false;
          }
          return true;
        })) << "no deal";
        break;
      case Step::kClickSowsPit9: {
        RunCommand("xdotool mousemove " + std::to_string(client_left_ + 215) + " " +
                   std::to_string(client_top_ + 240) + " click 1");
        const auto [x1, y1, x2, y2] = PitInsideCorners(9);
        ASSERT_TRUE(WaitFor([&] { return Changed(TakeSnapshot(), x1, y1, x2, y2) == 0; }))
            << "pit 9 was not emptied";
        break;
      }
      case Step::kEscape:
        RunCommand("xdotool key --window " + window_.id + " Escape");
        break;
      case Step::kComputerMovesFirst:
        for (const int box_y : {387, 407}) {
          if (!Ticked(TakeSnapshot(), 187, box_y))
            RunCommand("xdotool mousemove " + std::to_string(client_left_ + 187) + " " +
                       std::to_string(client_top_ + box_y) + " click 1");
          ASSERT_TRUE(WaitFor([&] { return Ticked(TakeSnapshot(), 187, box_y); }))
              << "the box at y " << box_y << " was not ticked";
        }
        break;
      case Step::kSpaceDealsAndTheComputerThinks:
        RunCommand("xdotool key --window " + window_.id + " space");
        ASSERT_TRUE(WaitFor([&] { return ShowsThinking(TakeSnapshot()); }))
            << "the computer never showed its think";
        break;
      case Step::kThinkingToTheEnd:
        ASSERT_TRUE(WaitFor([&] {
          const Snapshot snapshot = TakeSnapshot();
          // Looked for after the snapshot: shown then, it was shown in it.
          if (Shown(window_.id)) {
            EXPECT_TRUE(ShowsThinking(snapshot)) << "the computer moved";
          }
          return game_->HasEnded() || HasFailure();
        })) << "it did not end";
        break;
      case Step::kCloseBox:
        // The close box at the right end of the title bar Wine draws.
        RunCommand("xdotool mousemove " + std::to_string(window_.left + window_.width - 12) + " " +
                   std::to_string(window_.top + 12) + " click 1");
        break;
      case Step::kAltF4: {
        // The game ends at the press, so the releases may find its window gone: the command's
        // own failure does not matter, the end is looked for after the steps.
        [[maybe_unused]] const int ignored =
            std::system(("xdotool key --window " + window_.id + " alt+F4 2>/dev/null").c_str());
        break;
      }
      case Step::kLogOff:
        // Every window of the session is asked whether it may end, then told that it does.
        RunCommand("wineboot --end-session");
        break;
      case Step::kMessageBoxAccepted: {
        // The box: a second window of the same title, smaller than the game's.
        std::optional<WindowPlace> box;
        ASSERT_TRUE(WaitFor(
            [&] {
              for (const WindowPlace& window : ShownWindows())
                if (window.width < kScreenWidth) box = window;
              return box.has_value() || game_->HasEnded();
            },
            kStartTimeoutSeconds))
            << "no message box";
        ASSERT_TRUE(box.has_value())
            << "the program ended with status " << game_->Reap() << " and no box; it wrote:\n"
            << game_->OutputFile("stdout.txt") << game_->OutputFile("stderr.txt");
        EXPECT_FALSE(game_->HasEnded()) << "the program ended before its box was answered";
        // A click that comes before the box takes input is lost: again until it goes.
        ASSERT_TRUE(WaitFor([&] {
          RunCommand(ClickOk(*box));
          return WaitFor([&] { return !Shown(box->id); }, 2.0);
        })) << "the box was not answered";
        break;
      }
    }
  }

  static fs::path* windows_folder_;
  static platform::Screen* picture_;
  static Image* first_screen_;

  fs::path folder_;
  std::optional<Program> locker_;
  std::optional<Program> window_manager_;
  std::optional<Program> game_;
  WindowPlace window_;
  int client_left_ = 0;
  int client_top_ = 0;
};

fs::path* WineWindowTest::windows_folder_ = nullptr;
platform::Screen* WineWindowTest::picture_ = nullptr;
Image* WineWindowTest::first_screen_ = nullptr;

TEST_P(WineWindowTest, PlaysAndEndsAsOnLinux) {
  const WineCase& wine_case = GetParam();
  Start();
  ASSERT_FALSE(HasFatalFailure());
  for (const Step step : wine_case.steps) {
    Take(step);
    ASSERT_FALSE(HasFatalFailure());
  }
  ASSERT_TRUE(WaitFor([&] { return game_->HasEnded(); })) << "it did not end";
  EXPECT_EQ(game_->Reap(), wine_case.status);
  EXPECT_EQ(game_->OutputFile("stdout.txt"), wine_case.console);
  const std::string box = game_->OutputFile("box.txt");
  if (wine_case.box == nullptr) {
    EXPECT_EQ(box, "") << "a box where none was due";
  } else {
    EXPECT_EQ(box.rfind(wine_case.box, 0), 0u) << box;
    // Every line the program wrote, the errors too, and nothing else; the box keeps the lines
    // as the program made them, without Windows line ends, and drops the last line end.
    std::string written;
    for (const char c : game_->OutputFile("stdout.txt") + game_->OutputFile("stderr.txt"))
      if (c != '\r') written += c;
    while (!written.empty() && written.back() == '\n') written.pop_back();
    EXPECT_EQ(box, written);
  }
}

INSTANTIATE_TEST_SUITE_P(
    UnderWine, WineWindowTest,
    ::testing::Values(
        WineCase{"EscapeEndsIt",
                 From::kZip,
                 Picture::kPresent,
                 {Step::kFirstScreenIsThePicture, Step::kEscape},
                 0,
                 ""},
        WineCase{"SpaceDealsAndAClickSows",
                 From::kZip,
                 Picture::kPresent,
                 {Step::kFirstScreenIsThePicture, Step::kSpaceDeals, Step::kClickSowsPit9,
                  Step::kEscape},
                 0,
                 ""},
        WineCase{"TheCloseBoxEndsIt",
                 From::kZip,
                 Picture::kPresent,
                 {Step::kFirstScreenIsThePicture, Step::kCloseBox},
                 0,
                 ""},
        WineCase{"TheCloseBoxEndsTheComputersThink",
                 From::kZip,
                 Picture::kPresent,
                 {Step::kFirstScreenIsThePicture, Step::kComputerMovesFirst,
                  Step::kSpaceDealsAndTheComputerThinks, Step::kCloseBox, Step::kThinkingToTheEnd},
                 0,
                 ""},
        WineCase{"LoggingOffEndsTheComputersThink",
                 From::kZip,
                 Picture::kPresent,
                 {Step::kFirstScreenIsThePicture, Step::kComputerMovesFirst,
                  Step::kSpaceDealsAndTheComputerThinks, Step::kLogOff, Step::kThinkingToTheEnd},
                 0,
                 ""},
        WineCase{"AltF4EndsIt",
                 From::kZip,
                 Picture::kPresent,
                 {Step::kFirstScreenIsThePicture, Step::kAltF4},
                 0,
                 ""},
        WineCase{"LoggingOffEndsIt",
                 From::kZip,
                 Picture::kPresent,
                 {Step::kFirstScreenIsThePicture, Step::kLogOff},
                 0,
                 ""},
        // The manager's size, not the one the window was made at: Windows holds a window at the
        // sizes it allows it (one that is not resizable at its first), and the picture placed
        // for those would sit in the top-left corner.
        WineCase{"AWindowManagersSizeCentresThePicture",
                 From::kZip,
                 Picture::kPresent,
                 {Step::kPictureCentredInTheFilledDisplay, Step::kEscape},
                 0,
                 "",
                 nullptr,
                 true},
        WineCase{"AMissingPictureIsSaidInABoxToo",
                 From::kZip,
                 Picture::kMissing,
                 {Step::kMessageBoxAccepted},
                 1,
                 kNoPicture,
                 "Critical Error:\nFile: TUMBRIX!.DAT not found."},
        // Held open with no sharing by another program: the reason goes to the errors, and the
        // box says it as they do (a sharing violation reads as a refused access).
        WineCase{"ALockedPictureIsSaidInABox",
                 From::kZip,
                 Picture::kLocked,
                 {Step::kMessageBoxAccepted},
                 1,
                 "",
                 "tumbrix: picture file TUMBRIX!.DAT: cannot open: Permission denied"},
        // The installed game finds its picture: the shortcut starts it in its own folder.
        WineCase{"StartedFromTheInstallersShortcut",
                 From::kInstallerShortcut,
                 Picture::kMissing,
                 {Step::kFirstScreenIsThePicture, Step::kEscape},
                 0,
                 ""},
        // A named level ticks the computer-opponent box, and the computer plays at it: at 3
        // stones a pit `good` opens with the first pit, `strong` with the second (the game's
        // own computer, with the third).
        WineCase{"ANamedLevelIsPlayed",
                 From::kZip,
                 Picture::kPresent,
                 {Step::kFirstScreenHasTheComputerBoxTicked, Step::kComputerMovesFirstTicked,
                  Step::kSpaceDeals, Step::kComputerOpens, Step::kEscape},
                 0,
                 "",
                 nullptr,
                 false,
                 {"--computer", "good"},
                 1},
        WineCase{"TheStrongEntryPlaysTheStrongComputer",
                 From::kStrongShortcut,
                 Picture::kMissing,
                 {Step::kFirstScreenHasTheComputerBoxTicked, Step::kComputerMovesFirstTicked,
                  Step::kSpaceDeals, Step::kComputerOpens, Step::kEscape},
                 0,
                 "",
                 nullptr,
                 false,
                 {},
                 2}),
    [](const ::testing::TestParamInfo<WineCase>& case_info) { return case_info.param.name; });

// The command line on Windows: the native program's cases, answered on the console the program
// was given and in a message box, since a player who starts it without one sees nothing else. No
// game window opens; the box is all there is. The words go through Wine as UTF-16, the way
// Windows hands them over.
using testing::AnswerCase;
using testing::AnswerCases;

// Text as a Windows program prints it: every line ends in CR LF.
std::string WindowsLines(const std::string& text) {
  std::string lines;
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

class WineCommandLineTest : public ::testing::TestWithParam<AnswerCase> {
 protected:
  void SetUp() override {
    const char* windows_folder = std::getenv("TUMBRIX_WINDOWS_FOLDER");
    if (windows_folder == nullptr || std::getenv("WINEPREFIX") == nullptr)
      GTEST_FAIL() << "needs TUMBRIX_WINDOWS_FOLDER and WINEPREFIX: run by scripts/windows --test";
    folder_ = fs::temp_directory_path() /
              ("tumbrix_wine_command_line_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(fs::path(windows_folder) / "tumbrix.exe", folder_ / "tumbrix.exe");
    fs::copy_file(fs::path(windows_folder) / "TUMBRIX!.DAT", folder_ / "TUMBRIX!.DAT");
    // The window of a game an earlier test ended may still be going.
    EXPECT_TRUE(WaitFor([] {
      return Output("xdotool search --onlyvisible --name '^Tumbrix$' 2>/dev/null").empty();
    })) << "a window of an earlier test stays";
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
    ExpectNoKeyHeld();
  }

  fs::path folder_;
};

TEST_P(WineCommandLineTest, AnswersInABoxAndOnTheConsole) {
  const AnswerCase& c = GetParam();
  std::vector<std::string> command{"wine", "tumbrix.exe"};
  command.insert(command.end(), c.arguments.begin(), c.arguments.end());
  // Wine reads the words in the locale's character set: UTF-8, as they are written here.
  Program program(folder_, command,
                  {{"WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv="}, {"LC_ALL", "C.UTF-8"}});
  ASSERT_TRUE(program.started());
  std::vector<WindowPlace> shown;
  ASSERT_TRUE(WaitFor(
      [&] {
        shown = ShownWindows();
        return !shown.empty() || program.HasEnded();
      },
      kStartTimeoutSeconds))
      << "no message box";
  ASSERT_FALSE(shown.empty()) << "the program ended with status " << program.Reap()
                              << " without a box, having printed '"
                              << program.OutputFile("stdout.txt") << "' and '"
                              << program.OutputFile("stderr.txt") << "'";
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_LT(shown.front().width, kScreenWidth) << "a game window opened";
  ASSERT_TRUE(WaitFor([&] {
    if (program.HasEnded()) return true;
    RunCommand(ClickOk(shown.front()));
    return WaitFor([&] { return program.HasEnded(); }, 2.0);
  })) << "the box was not answered";
  EXPECT_EQ(program.Reap(), c.status);
  EXPECT_EQ(program.OutputFile("stdout.txt"), WindowsLines(c.out));
  EXPECT_EQ(program.OutputFile("stderr.txt"), WindowsLines(c.err));
}

INSTANTIATE_TEST_SUITE_P(UnderWine, WineCommandLineTest,
                         ::testing::ValuesIn(AnswerCases(TUMBRIX_VERSION)),
                         [](const ::testing::TestParamInfo<AnswerCase>& case_info) {
                           return case_info.param.name;
                         });

// The help box keeps the usage's columns: in a fixed-width font every character is as wide as
// any other, so each line of the box ends as far right as its length says, within a character.
struct InkLine {
  int right;  // the rightmost dark pixel of the line's band of rows
};

// The lines of text in the box, between its title bar and its button, as drawn in `snapshot`:
// bands of rows with dark pixels. A band of a few rows only (the dot of an i, a descender
// apart from its letter) belongs to the line nearest it.
std::vector<InkLine> TextLinesOf(const Snapshot& snapshot, const WindowPlace& box) {
  const auto dark = [&](int x, int y) {
    const std::uint32_t colour = snapshot.At(x, y);
    return ((colour >> 16 & 0xFF) + (colour >> 8 & 0xFF) + (colour & 0xFF)) < 3 * 100;
  };
  // Inside the frame's edges; the face of the box in the margin under its button.
  const int left = box.left + 6;
  const int right = box.left + box.width - 7;
  const int bottom = box.top + box.height - 8;
  const std::uint32_t face = snapshot.At(box.left + box.width / 2, bottom);
  const auto plain = [&](int y) {
    for (int x = left; x <= right; ++x)
      if (snapshot.At(x, y) != face) return false;
    return true;
  };
  // The title bar: the rows mostly not of the face, near the top.
  int top = box.top;
  for (int y = box.top; y < box.top + std::min(40, box.height / 2); ++y) {
    int other = 0;
    for (int x = left; x <= right; ++x) other += snapshot.At(x, y) != face;
    if (2 * other > right - left) top = y + 1;
  }
  // The button: from the margin under it up through its rows, each with some of its edge.
  int text_bottom = bottom;
  while (text_bottom > top && plain(text_bottom)) --text_bottom;
  while (text_bottom > top && !plain(text_bottom)) --text_bottom;

  struct Band {
    int first_row, last_row, right;
  };
  std::vector<Band> bands;
  for (int y = top; y <= text_bottom; ++y) {
    int rightmost = -1;
    for (int x = left; x <= right; ++x)
      if (dark(x, y)) rightmost = x;
    if (rightmost < 0) continue;
    if (bands.empty() || bands.back().last_row != y - 1) bands.push_back({y, y, rightmost});
    bands.back().last_row = y;
    bands.back().right = std::max(bands.back().right, rightmost);
  }
  constexpr int kFewestRowsOfALine = 4;
  std::vector<InkLine> lines;
  std::vector<int> line_last_rows;
  std::vector<Band> pending;  // small bands before the first line
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const Band& band = bands[i];
    if (band.last_row - band.first_row + 1 >= kFewestRowsOfALine) {
      lines.push_back({band.right});
      line_last_rows.push_back(band.last_row);
      for (const Band& early : pending)
        lines.back().right = std::max(lines.back().right, early.right);
      pending.clear();
      continue;
    }
    // The nearer of the line before and the next band that is a line.
    const Band* next = nullptr;
    for (std::size_t j = i + 1; j < bands.size() && next == nullptr; ++j)
      if (bands[j].last_row - bands[j].first_row + 1 >= kFewestRowsOfALine) next = &bands[j];
    const bool to_previous =
        !lines.empty() && (next == nullptr || band.first_row - line_last_rows.back() <=
                                                  next->first_row - band.last_row);
    if (to_previous) {
      lines.back().right = std::max(lines.back().right, band.right);
    } else {
      pending.push_back(band);
    }
  }
  return lines;
}

TEST(WineHelpBoxTest, ShowsTheUsageInAFixedWidthFont) {
  const char* windows_folder = std::getenv("TUMBRIX_WINDOWS_FOLDER");
  if (windows_folder == nullptr || std::getenv("WINEPREFIX") == nullptr)
    GTEST_FAIL() << "needs TUMBRIX_WINDOWS_FOLDER and WINEPREFIX: run by scripts/windows --test";
  const fs::path folder =
      fs::temp_directory_path() / ("tumbrix_wine_help_box_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(fs::path(windows_folder) / "tumbrix.exe", folder / "tumbrix.exe");
  // The usage's lines that show, and how many characters each holds.
  std::vector<int> lengths;
  std::istringstream usage(UsageText());
  for (std::string line; std::getline(usage, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lengths.push_back(static_cast<int>(line.size()));
  }
  {
    Program program(folder, {"wine", "tumbrix.exe", "--help"},
                    {{"WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv="}});
    ASSERT_TRUE(program.started());
    std::vector<WindowPlace> shown;
    ASSERT_TRUE(WaitFor(
        [&] {
          shown = ShownWindows();
          return !shown.empty() || program.HasEnded();
        },
        kStartTimeoutSeconds))
        << "no help box";
    ASSERT_FALSE(shown.empty()) << "the program ended without a box";
    const WindowPlace box = shown.front();
    // Drawn whole once every line shows.
    std::vector<InkLine> lines;
    EXPECT_TRUE(WaitFor([&] {
      lines = TextLinesOf(TakeSnapshot(), box);
      return lines.size() == lengths.size();
    })) << lines.size()
        << " lines of text in the box, for the usage's " << lengths.size();
    if (lines.size() == lengths.size()) {
      // The width of a character, fitted over all lines; each line's end lies within half of
      // it from where its length puts it (the last character's own margin).
      double mean_length = 0;
      double mean_right = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        mean_length += lengths[i];
        mean_right += lines[i].right;
      }
      mean_length /= static_cast<double>(lines.size());
      mean_right /= static_cast<double>(lines.size());
      double covariance = 0;
      double variance = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        covariance += (lengths[i] - mean_length) * (lines[i].right - mean_right);
        variance += (lengths[i] - mean_length) * (lengths[i] - mean_length);
      }
      const double character_width = covariance / variance;
      EXPECT_GE(character_width, 4.0) << "characters narrower than any font's";
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const double expected = mean_right + character_width * (lengths[i] - mean_length);
        EXPECT_LE(std::abs(lines[i].right - expected), character_width / 2)
            << "line " << i + 1 << " of " << lengths[i] << " characters ends at "
            << lines[i].right - box.left << ", not near " << expected - box.left
            << ": its characters are not all " << character_width << " pixels wide";
      }
    }
    EXPECT_TRUE(WaitFor([&] {
      if (program.HasEnded()) return true;
      RunCommand(ClickOk(box));
      return WaitFor([&] { return program.HasEnded(); }, 2.0);
    })) << "the box was not answered";
  }
  fs::remove_all(folder);
  ExpectNoKeyHeld();
}

}  // namespace
}  // namespace tumbrix
