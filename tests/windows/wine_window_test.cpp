// The Windows program, as unpacked from its ZIP, under Wine on a virtual X display: its first
// screen against the picture file's, a deal, a move, every way it ends, and every reason it ends
// at start-up said in a box. Run by
// scripts/windows --test, which makes the Wine prefix and the display and names the folder
// (TUMBRIX_WINDOWS_FOLDER).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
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
#include "support/waiting.h"
#include "support/x11_snapshot.h"
#include "support/x11_window.h"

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

// Wine starts a program in seconds, more on a loaded machine: a guard against a hang only.
constexpr double kStartTimeoutSeconds = 90.0;

// 640 x 480 colours as shown, row by row.
using Image = std::vector<std::uint32_t>;

void RunCommand(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct WindowPlace {
  std::string id;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The top-level windows named exactly `name`, with where they are.
std::vector<WindowPlace> WindowsNamed(const std::string& name, bool shown_only = false) {
  std::vector<WindowPlace> places;
  std::istringstream ids(Output(std::string("xdotool search ") +
                                (shown_only ? "--onlyvisible " : "") + "--name '^" + name +
                                "$' 2>/dev/null"));
  for (std::string id; std::getline(ids, id);) {
    WindowPlace place{id};
    std::istringstream geometry(Output("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) place.left = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) place.top = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) place.width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) place.height = std::stoi(line.substr(7));
    }
    if (place.width > 0) places.push_back(place);
  }
  return places;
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
  kSpaceDeals,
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
    if (!folder_.empty()) fs::remove_all(folder_);
    ExpectNoKeyHeld();
  }

  void Start() {
    std::vector<std::string> command{"wine", "tumbrix.exe"};
    if (GetParam().from == From::kInstallerShortcut) {
      const char* shortcut = std::getenv("TUMBRIX_WINDOWS_SHORTCUT");
      if (shortcut == nullptr) GTEST_FAIL() << "no TUMBRIX_WINDOWS_SHORTCUT: no installed game";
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
          const bool started_through_start = GetParam().from == From::kInstallerShortcut;
          return !window_.id.empty() || (!started_through_start && game_->HasEnded());
        },
        kStartTimeoutSeconds))
        << "no game window";
    ASSERT_FALSE(window_.id.empty())
        << "the program ended with status " << game_->Reap() << " and no window; it wrote:\n"
        << game_->OutputFile("stdout.txt") << game_->OutputFile("stderr.txt");
  }

  // Where in the window the 640 x 480 picture sits: Wine draws the frame itself, without a
  // window manager. Found where the picture shows whole, every pixel of it.
  bool FindClientArea() {
    return WaitFor(
        [&] {
          const Snapshot snapshot = TakeSnapshot();
          for (int dy = 0; dy + kScreenHeight <= window_.height; ++dy)
            for (int dx = 0; dx + kScreenWidth <= window_.width; ++dx) {
              if (Cut(snapshot, window_.left + dx, window_.top + dy) == *first_screen_) {
                client_left_ = window_.left + dx;
                client_top_ = window_.top + dy;
                return true;
              }
            }
          return false;
        },
        kStartTimeoutSeconds);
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
  static std::array<int, 4> PitInside(int pit) {
    const int column = pit % 7;
    const int row = pit / 7;
    return {70 * column + 51, 120 * row + 82, 70 * column + 99, 120 * row + 160};
  }

  void Take(Step step) {
    switch (step) {
      case Step::kFirstScreenIsThePicture:
        ASSERT_TRUE(FindClientArea()) << "the first screen never equalled the picture";
        break;
      case Step::kSpaceDeals:
        RunCommand("xdotool key --window " + window_.id + " space");
        ASSERT_TRUE(WaitFor([&] {
          const Snapshot snapshot = TakeSnapshot();
          for (int pit : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}) {
            const auto [x1, y1, x2, y2] = PitInside(pit);
            if (Changed(snapshot, x1, y1, x2, y2) == 0) return false;
          }
          return true;
        })) << "no deal";
        break;
      case Step::kClickSowsPit9: {
        RunCommand("xdotool mousemove " + std::to_string(client_left_ + 215) + " " +
                   std::to_string(client_top_ + 240) + " click 1");
        const auto [x1, y1, x2, y2] = PitInside(9);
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
  if (IsSkipped()) return;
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
                 ""}),
    [](const ::testing::TestParamInfo<WineCase>& case_info) { return case_info.param.name; });

// The command line on Windows: the same options, answered on the console the program was given
// and in a message box, since a player who starts it without one sees nothing else. No game
// window opens; the box is all there is.
struct WineCommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string out;  // standard output, whole
  std::string err;  // standard error, whole
};

// Text as a Windows program prints it: every line ends in CR LF.
std::string WindowsLines(const std::string& text) {
  std::string lines;
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

void PrintTo(const WineCommandLineCase& c, std::ostream* out) { *out << c.name; }

class WineCommandLineTest : public ::testing::TestWithParam<WineCommandLineCase> {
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
  const WineCommandLineCase& c = GetParam();
  std::vector<std::string> command{"wine", "tumbrix.exe"};
  command.insert(command.end(), c.arguments.begin(), c.arguments.end());
  Program program(folder_, command, {{"WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv="}});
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
  EXPECT_EQ(program.OutputFile("stdout.txt"), c.out);
  EXPECT_EQ(program.OutputFile("stderr.txt"), c.err);
}

INSTANTIATE_TEST_SUITE_P(
    UnderWine, WineCommandLineTest,
    ::testing::Values(
        WineCommandLineCase{"Help", {"--help"}, 0, WindowsLines(UsageText()), ""},
        WineCommandLineCase{"Version", {"--version"}, 0, "tumbrix " TUMBRIX_VERSION "\r\n", ""},
        WineCommandLineCase{"UnknownLevel",
                            {"--computer=bogus"},
                            2,
                            "",
                            "tumbrix: unknown level 'bogus'; the levels are classic, good and "
                            "strong\r\nTry 'tumbrix --help'.\r\n"}),
    [](const ::testing::TestParamInfo<WineCommandLineCase>& case_info) {
      return case_info.param.name;
    });

// The installer's entry for the strong computer starts the game with that level: a level the
// program refused would show a box instead of the game's window. (`start` does not wait for what
// a link starts, so the game is watched by its window.)
TEST(WineStrongShortcutTest, StartsTheGameAndEscEndsIt) {
  const char* shortcut = std::getenv("TUMBRIX_WINDOWS_STRONG_SHORTCUT");
  if (shortcut == nullptr || std::getenv("WINEPREFIX") == nullptr)
    GTEST_FAIL() << "needs TUMBRIX_WINDOWS_STRONG_SHORTCUT and WINEPREFIX: run by scripts/windows "
                    "--test after the installer";
  const fs::path folder =
      fs::temp_directory_path() / ("tumbrix_wine_strong_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    Program start(folder, {"wine", "start", "/wait", shortcut},
                  {{"WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv="}});
    ASSERT_TRUE(start.started());
    std::string window;
    std::string box;
    EXPECT_TRUE(WaitFor(
        [&] {
          for (const WindowPlace& place : ShownWindows())
            (place.width >= kScreenWidth ? window : box) = place.id;
          return !window.empty() || !box.empty();
        },
        kStartTimeoutSeconds))
        << "nothing started";
    EXPECT_TRUE(box.empty()) << "the game said something in a box";
    EXPECT_FALSE(window.empty()) << "no game window";
    // Whatever came up goes again, so that the next test has the display to itself.
    EXPECT_TRUE(WaitFor([&] {
      const std::vector<WindowPlace> windows = ShownWindows();
      for (const WindowPlace& place : windows) {
        const std::string press = place.width >= kScreenWidth
                                      ? "xdotool key --window " + place.id + " Escape 2>/dev/null"
                                      : ClickOk(place);
        [[maybe_unused]] const int ignored = std::system(press.c_str());
      }
      return windows.empty();
    })) << "Esc did not end the game";
    EXPECT_TRUE(WaitFor([&] { return start.HasEnded(); }));
  }
  fs::remove_all(folder);
  ExpectNoKeyHeld();
}

}  // namespace
}  // namespace tumbrix
