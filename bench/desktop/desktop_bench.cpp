// The game as a player feels it, measured from outside on an X display: pace, answer to a
// click, CPU at rest and while dealing, start-up, memory and sound, beside the least an SDL2
// program does and beside another X11 sowing game. Events go in through XTest, the window is
// read back with XGetImage, CPU and memory come from /proc. Larger scales run on X servers of
// their own. Prints one table. Run under Xvfb at 24 bits (bench/run does all of it).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/speaker.h"
#include "shell/background_picture.h"

// Last: Xlib defines macros that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tumbrix::bench {
namespace {

namespace fs = std::filesystem;
using platform::kPalette;
using platform::kScreenHeight;
using platform::kScreenWidth;

constexpr double kTickSeconds = 1 / platform::kTicksPerSecond;
constexpr int kSampleRateHz = 48000;
constexpr double kGiveUpSeconds = 20;
constexpr int kServerStartMilliseconds = 20000;
// The desktop backend closes its sound device after 2 s of silence: this is safely later.
constexpr double kAudioCloseWaitSeconds = 4;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Max(const std::vector<double>& values) {
  return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

// CPU time of a process: per thread from the scheduler's nanosecond counts, and for the whole
// process (threads that have ended included) in clock ticks from /proc/<pid>/stat.
struct CpuSample {
  std::map<std::string, double> thread_seconds;
  double process_seconds = 0;
};

CpuSample SampleCpu(pid_t pid) {
  CpuSample sample;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = ::opendir(tasks.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
      double nanoseconds = 0;
      if (stat >> nanoseconds) sample.thread_seconds[entry->d_name] = nanoseconds / 1e9;
    }
    ::closedir(dir);
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  if (text.rfind(')') == std::string::npos) return sample;
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stod(field);
    if (i == 15) system = std::stod(field);
  }
  sample.process_seconds = (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  return sample;
}

// The CPU seconds used between two samples: the fine per-thread count while every thread
// lived through it, else the coarse count of the whole process.
double CpuSecondsBetween(const CpuSample& before, const CpuSample& after) {
  double seconds = 0;
  for (const auto& [thread, used] : before.thread_seconds) {
    if (!after.thread_seconds.contains(thread) || before.thread_seconds.empty())
      return after.process_seconds - before.process_seconds;
  }
  for (const auto& [thread, used] : after.thread_seconds) {
    const auto earlier = before.thread_seconds.find(thread);
    seconds += used - (earlier == before.thread_seconds.end() ? 0 : earlier->second);
  }
  return after.thread_seconds.empty() ? after.process_seconds - before.process_seconds : seconds;
}

double PeakResidentMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return NAN;
}

class Display11 {
 public:
  // The display of $DISPLAY, or the one named.
  explicit Display11(const char* name = nullptr) : display_(XOpenDisplay(name)) {
    if (!display_) {
      std::fprintf(stderr, "no X display: run under xvfb-run (bench/run does)\n");
      std::exit(1);
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
      std::fprintf(stderr, "the X server has no XTest\n");
      std::exit(1);
    }
    root_ = DefaultRootWindow(display_);
    // A window may go away between a look at the tree and a look at the window.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Display11() { XCloseDisplay(display_); }
  Display11(const Display11&) = delete;
  Display11& operator=(const Display11&) = delete;

  // The viewable top-level windows: of that name, or all of them.
  std::vector<Window> Viewable(const char* name = nullptr) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (!XQueryTree(display_, root_, &root_return, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      // The name first: most windows are told apart by it, in one request.
      if (name) {
        char* window_name = nullptr;
        const bool named = XFetchName(display_, children[i], &window_name) && window_name &&
                           std::string(window_name) == name;
        if (window_name) XFree(window_name);
        if (!named) continue;
      }
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found.push_back(children[i]);
    }
    if (children) XFree(children);
    return found;
  }

  std::optional<Window> Find(const char* name) {
    std::vector<Window> found = Viewable(name);
    if (found.empty()) return std::nullopt;
    return found.front();
  }

  // Reads and pointer moves after this go to that window, in pixels of the 640 x 480 picture
  // however large the window shows it.
  void Use(Window window) {
    Window child = 0;
    XTranslateCoordinates(display_, window, root_, 0, 0, &left_, &top_, &child);
    XWindowAttributes attributes{};
    scale_ = XGetWindowAttributes(display_, window, &attributes)
                 ? std::max(1, std::min(attributes.width / kScreenWidth,
                                        attributes.height / kScreenHeight))
                 : 1;
  }

  // The screen as shown, 0xRRGGBB, at a point of the 640 x 480 picture.
  std::uint32_t Pixel(int x, int y) {
    XImage* image = XGetImage(display_, root_, left_ + x * scale_ + scale_ / 2,
                              top_ + y * scale_ + scale_ / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    const std::uint32_t value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
  }

  // Points of the window that differ from `expected`, on a grid of every `step` pixels.
  int Differing(const std::vector<std::uint32_t>& expected, int step) {
    XImage* image =
        XGetImage(display_, root_, left_, top_, static_cast<unsigned>(kScreenWidth * scale_),
                  static_cast<unsigned>(kScreenHeight * scale_), AllPlanes, ZPixmap);
    if (!image) return -1;
    int differing = 0;
    for (int y = step / 2; y < kScreenHeight; y += step) {
      for (int x = step / 2; x < kScreenWidth; x += step) {
        const std::uint32_t shown = static_cast<std::uint32_t>(XGetPixel(
                                        image, x * scale_ + scale_ / 2, y * scale_ + scale_ / 2)) &
                                    0xFFFFFF;
        differing += shown != expected[static_cast<std::size_t>(y * kScreenWidth + x)];
      }
    }
    XDestroyImage(image);
    return differing;
  }

  void MovePointer(int x, int y) {
    XTestFakeMotionEvent(display_, -1, left_ + x * scale_ + scale_ / 2,
                         top_ + y * scale_ + scale_ / 2, CurrentTime);
    XFlush(display_);
  }
  void Click(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XFlush(display_);
  }
  void Key(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }
  void Focus(Window window) {
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window root_ = 0;
  int left_ = 0;
  int top_ = 0;
  int scale_ = 1;
};

// An X server of its own for a larger screen: Xvfb picks a free display and tells its number.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipe_ends[0]);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
      const std::string fd = std::to_string(pipe_ends[1]);
      const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // The number arrives once the server takes connections; an end of file means it failed,
    // and a server that says nothing in time counts as failed too.
    std::string number;
    pollfd ready{pipe_ends[0], POLLIN, 0};
    for (char c = 0; pid_ > 0 && ::poll(&ready, 1, kServerStartMilliseconds) == 1 &&
                     ::read(pipe_ends[0], &c, 1) == 1 && c != '\n';)
      number += c;
    ::close(pipe_ends[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

struct Paths {
  std::string game;
  std::string minimal;
  std::string pace;
  std::string other_game;  // an X11 sowing game as a yardstick; empty when it is not installed
  fs::path folder;         // holds the picture, the raw picture and the captures
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts the command in the bench's folder; its standard output goes to `output` when given.
pid_t Launch(const Paths& paths, const std::vector<std::string>& command,
             const Environment& environment, const char* output = nullptr) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(paths.folder.c_str()) != 0) ::_exit(126);
    // The disk audio driver's warnings go to a log of their own.
    if (!std::freopen("log.txt", "a", stderr)) ::_exit(126);
    if (output && !std::freopen(output, "w", stdout)) ::_exit(126);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
      arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    ::_exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

bool WaitUntil(const std::function<bool()>& done, double timeout_seconds = kGiveUpSeconds) {
  const double end = Now() + timeout_seconds;
  while (Now() < end) {
    if (done()) return true;
    Sleep(0.0005);
  }
  return done();
}

// Whether the process ended by itself within the time; if not, it is stopped.
bool WaitForExit(pid_t pid, double timeout_seconds) {
  const bool ended =
      WaitUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, timeout_seconds);
  if (!ended) Stop(pid);
  return ended;
}

constexpr std::pair<int, int> kProbes[] = {{5, 5},     {320, 240}, {634, 474}, {100, 350},
                                           {490, 350}, {40, 120},  {600, 120}, {320, 20}};

struct StartUp {
  pid_t pid = -1;
  double seconds = NAN;
  bool blank_seen = false;
};

// From exec to the first poll that finds the whole picture on screen; whether a window was
// ever seen showing anything else first.
StartUp Start(Display11& x, const Paths& paths, const std::vector<std::string>& command,
              const Environment& environment, const std::vector<std::uint32_t>& picture) {
  WaitUntil([&] { return !x.Find("Tumbrix"); });
  StartUp start;
  const double begin = Now();
  start.pid = Launch(paths, command, environment);
  const bool shown = WaitUntil([&] {
    std::optional<Window> window = x.Find("Tumbrix");
    if (!window) return false;
    x.Use(*window);
    // A few single points first, the whole grid only once they match: a poll must not keep
    // the X server from the program it watches.
    for (const auto& [px, py] : kProbes) {
      if (x.Pixel(px, py) != picture[static_cast<std::size_t>(py * kScreenWidth + px)]) {
        start.blank_seen = true;
        return false;
      }
    }
    if (x.Differing(picture, 7) == 0) return true;
    start.blank_seen = true;
    return false;
  });
  if (shown) start.seconds = Now() - begin;
  return start;
}

// From exec to the first poll that finds a viewable top-level window that was not there before.
StartUp StartToWindow(Display11& x, const Paths& paths, const std::vector<std::string>& command,
                      const Environment& environment) {
  const std::vector<Window> before = x.Viewable();
  StartUp start;
  const double begin = Now();
  start.pid = Launch(paths, command, environment);
  const bool mapped = WaitUntil([&] {
    for (Window window : x.Viewable())
      if (std::find(before.begin(), before.end(), window) == before.end()) return true;
    return false;
  });
  if (mapped) start.seconds = Now() - begin;
  return start;
}

double CpuShareWhile(pid_t pid, const std::function<void()>& wait) {
  const CpuSample before = SampleCpu(pid);
  const double begin = Now();
  wait();
  return CpuSecondsBetween(before, SampleCpu(pid)) / (Now() - begin);
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The share of a core the game uses in the first 2 s of a deal of 36 stones (which lasts
// 2.1 s), started with the space bar in its focused window. None when no stones came on screen:
// a figure for a game that did not deal would say nothing.
std::optional<double> DealCpuShare(Display11& x, pid_t pid,
                                   const std::vector<std::uint32_t>& picture) {
  const int differing_before = x.Differing(picture, 7);
  const double share = CpuShareWhile(pid, [&] {
    x.Key(XK_space);
    Sleep(2.0);
  });
  if (x.Differing(picture, 7) <= differing_before) return std::nullopt;
  return share;
}

// The CPU figure of the deals that showed, and how many did.
std::string DealCpuFigure(const std::vector<double>& shares, int tried) {
  return Format("%.1f %% of a core", 100 * Median(shares)) + " (" + std::to_string(shares.size()) +
         "/" + std::to_string(tried) + " deals seen)";
}

// The in-process pace bench's lines, by case: wall time against the ticks asked for.
struct PaceFigures {
  std::map<std::string, std::vector<double>> ratio, wall;
  bool finished = false;
};

PaceFigures RunPace(const Paths& paths, int runs, Environment environment) {
  environment.push_back({"SDL_AUDIODRIVER", "disk"});
  environment.push_back({"SDL_DISKAUDIOFILE", "/dev/null"});
  const fs::path output = paths.folder / "pace.txt";
  fs::remove(output);
  PaceFigures figures;
  const pid_t pid = Launch(paths, {paths.pace, std::to_string(runs)}, environment, "pace.txt");
  // A run of the three cases takes about 8 s at the right pace.
  figures.finished = WaitForExit(pid, 30 + 30.0 * runs);
  std::ifstream in(output);
  std::string name;
  double wall = 0;
  long ticks = 0;
  while (in >> name >> wall >> ticks) {
    figures.ratio[name].push_back(wall / (static_cast<double>(ticks) * kTickSeconds));
    figures.wall[name].push_back(wall);
  }
  return figures;
}

// Tone runs in a capture: [first sample, end) of each stretch between silences of at least
// `silence_samples` zeros.
std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::vector<float>& samples,
                                                      std::size_t silence_samples) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0.0f) ++i;
    if (i == samples.size()) break;
    // A tone starts at phase 0: its first sample is an exact zero.
    const std::size_t start = i > 0 ? i - 1 : 0;
    std::size_t zeros = 0, end = i;
    for (; i < samples.size() && zeros < silence_samples; ++i) {
      if (samples[i] == 0.0f) {
        ++zeros;
      } else {
        zeros = 0;
        end = i + 1;
      }
    }
    runs.emplace_back(start, end);
  }
  return runs;
}

std::vector<float> Synthesise(const std::vector<platform::Tone>& tones) {
  return platform::RenderTones(tones, kSampleRateHz);
}

struct SoundCheck {
  bool captured = false;
  int runs = 0;
  std::size_t deal_samples = 0;
  std::size_t expected_samples = 0;
  std::size_t differing_samples = 0;
  long gaps = 0;  // silences of a millisecond or more inside the deal's run
  int worst_tone_edge_samples = 0;
};

SoundCheck CheckDealSound(const std::vector<float>& samples, int stones) {
  SoundCheck check;
  check.captured = !samples.empty();
  // The button click, then (after the button's pause) one run of stone clicks.
  const auto runs = Runs(samples, kSampleRateHz / 50);
  check.runs = static_cast<int>(runs.size());
  if (runs.size() < 2) return check;
  std::vector<platform::Tone> clicks;
  for (int stone = 0; stone < stones; ++stone) {
    clicks.push_back({500, platform::ToneUnits(0.3)});
    clicks.push_back({1000, platform::ToneUnits(0.4)});
    clicks.push_back({500, platform::ToneUnits(0.3)});
  }
  const std::vector<float> expected = Synthesise(clicks);
  check.expected_samples = expected.size();
  // The deal's run is the last one; any silence inside it would have split it.
  const auto [start, end] = runs.back();
  check.deal_samples = end - start;
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    if (runs[i].first - runs[i - 1].second < static_cast<std::size_t>(kSampleRateHz) / 10)
      ++check.gaps;
  }
  std::size_t zeros = 0;
  for (std::size_t i = start; i < end; ++i) {
    zeros = samples[i] == 0.0f ? zeros + 1 : 0;
    if (zeros == kSampleRateHz / 1000) ++check.gaps;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const float shown = start + i < samples.size() ? samples[start + i] : 0.0f;
    check.differing_samples += std::fabs(shown - expected[i]) > 1e-6f;
  }
  // Each tone's end, found where the capture stops following a wave of the tone's frequency:
  // compared with where its units put it.
  std::int64_t units = 0;
  for (const platform::Tone& tone : clicks) {
    units += tone.duration_units;
    const auto edge =
        static_cast<std::size_t>(platform::SamplePosition(units, kSampleRateHz)) + start;
    // The first sample (near the edge) from which the capture differs from a tone that went on.
    int worst = 0;
    for (int shift = -3; shift <= 3; ++shift) {
      const auto at = static_cast<std::size_t>(static_cast<long>(edge) + shift);
      if (at >= samples.size() || at < start) continue;
      const float want = at - start < expected.size() ? expected[at - start] : 0.0f;
      if (std::fabs(samples[at] - want) > 1e-6f) worst = std::max(worst, std::abs(shift) + 1);
    }
    check.worst_tone_edge_samples = std::max(check.worst_tone_edge_samples, worst);
  }
  return check;
}

std::vector<float> ReadSamples(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> samples;
  for (float sample = 0; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
    samples.push_back(sample);
  return samples;
}

struct Row {
  std::string what;
  std::string figure;
  std::string floor;
  std::string goal;
  std::string verdict;  // "met", or how far from the goal
};

std::string AtMost(double value, double limit, const char* format) {
  if (std::isnan(value)) return "not measured";
  return value <= limit ? "met" : "missed by " + Format(format, value - limit);
}

std::string Within(double value, double target, double tolerance) {
  if (std::isnan(value)) return "not measured";
  const double beyond = std::fabs(value - target) - tolerance;
  return beyond <= 0 ? "met" : "missed by " + Format("%.3f", beyond);
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one_minute = NAN;
  in >> one_minute;
  return one_minute;
}

struct Scale {
  int factor;
  bool pace;  // the deal's pace here
  bool cpu;   // the game's CPU while dealing here
};

// Scale 1 is the main display's; the others get X servers of their own, just large enough.
constexpr Scale kLargerScales[] = {{2, false, true}, {3, true, true}, {12, true, false}};

std::string ScreenSize(int factor) {
  return std::to_string(kScreenWidth * factor) + " x " + std::to_string(kScreenHeight * factor);
}

int Main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: %s game picture minimal_window pace_bench other_game|- [runs [parts]]\n",
                 argv[0]);
    return 2;
  }
  // The programs run in a folder of their own.
  Paths paths{fs::absolute(argv[1]).string(), fs::absolute(argv[3]).string(),
              fs::absolute(argv[4]).string(), "",
              fs::temp_directory_path() / ("tumbrix_bench_" + std::to_string(::getpid()))};
  if (std::string(argv[5]) != "-") paths.other_game = fs::absolute(argv[5]).string();
  const int runs = argc > 6 ? std::max(1, std::atoi(argv[6])) : 5;
  // Which parts to measure: any of pace, start, live, scale and sound.
  const std::string parts = argc > 7 ? argv[7] : "pace,start,live,scale,sound";
  const auto wanted = [&](const char* part) { return parts.find(part) != std::string::npos; };
  fs::create_directories(paths.folder);
  fs::copy_file(argv[2], paths.folder / kPictureFileName, fs::copy_options::overwrite_existing);
  const double load_before = LoadAverage();

  // The picture as it should show, and as a raw file for the minimal program.
  platform::Screen screen;
  screen.OpenGraphicsScreen();
  if (LoadBackgroundPicture(screen, argv[2])) {
    std::fprintf(stderr, "cannot read the picture %s\n", argv[2]);
    return 1;
  }
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      picture[static_cast<std::size_t>(y * kScreenWidth + x)] =
          kPalette[static_cast<std::size_t>(screen.Pixel(x, y))];
  {
    std::ofstream raw(paths.folder / "picture.argb", std::ios::binary);
    for (std::uint32_t pixel : picture) {
      const std::uint32_t argb = 0xFF000000u | pixel;
      raw.write(reinterpret_cast<const char*>(&argb), sizeof argb);
    }
  }

  Display11 x;
  std::vector<Row> table;
  // The game as it starts by default: only its sound goes nowhere.
  const Environment quiet = {{"SDL_AUDIODRIVER", "dummy"}};
  const Environment opengl = {{"SDL_AUDIODRIVER", "dummy"}, {"SDL_RENDER_DRIVER", "opengl"}};
  const Environment software = {{"SDL_AUDIODRIVER", "dummy"},
                                {"SDL_RENDER_DRIVER", "software"},
                                {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};

  const auto pace_row = [&](const std::string& what, const PaceFigures& pace,
                            const std::string& name, const char* goal, bool judged) {
    const auto cases = pace.ratio.find(name);
    if (cases == pace.ratio.end()) {
      table.push_back({what, "no figure: the pace bench failed", "", goal, "not measured"});
      return;
    }
    const double ratio = Median(cases->second);
    table.push_back({what,
                     Format("%.3f", ratio) + " (" + Format("%.3f s", Median(pace.wall.at(name))) +
                         ")" + (pace.finished ? "" : ", stopped: too slow"),
                     "", goal, judged ? Within(ratio, 1, 0.03) : "stated"});
  };

  // Pace, in process: the real view over the desktop backend.
  std::fprintf(stderr, "pace...\n");
  if (wanted("pace")) {
    PaceFigures pace = RunPace(paths, runs, {});
    pace_row("pace: deal of 36, sound off, wall / 36 ticks, scale 1", pace, "deal_silent",
             "1.00 +- 0.03", true);
    pace_row("pace: move of 13 stones, sound off, wall / its ticks, scale 1", pace, "move_silent",
             "1.00 +- 0.03", true);
    pace_row("pace: deal of 36, sound on, wall / 36 ticks, scale 1", pace, "deal_sound",
             "held back only by a full queue", false);
  }

  // Start-up and memory: the game against the minimal program on the same path, and against
  // another X11 sowing game.
  std::fprintf(stderr, "start-up...\n");
  const std::vector<std::string> game = {paths.game};
  const std::string raw_picture = (paths.folder / "picture.argb").string();
  const std::vector<std::string> minimal_renderer = {paths.minimal, raw_picture, "renderer"};
  const std::vector<std::string> minimal_framebuffer = {paths.minimal, raw_picture, "framebuffer"};
  struct StartFigures {
    std::vector<double> seconds, megabytes;
    int blank = 0;
  };
  const auto measure_start = [&](const StartUp& start, const char* name, StartFigures& figures) {
    std::fprintf(stderr, "  %s: %.1f ms%s\n", name, 1000 * start.seconds,
                 start.blank_seen ? ", blank first" : "");
    figures.seconds.push_back(start.seconds);
    figures.blank += start.blank_seen;
    Sleep(0.5);
    figures.megabytes.push_back(PeakResidentMegabytes(start.pid));
    Stop(start.pid);
  };
  const auto start_once = [&](const std::vector<std::string>& command,
                              const Environment& environment, StartFigures& figures) {
    measure_start(Start(x, paths, command, environment, picture),
                  fs::path(command[0]).filename().c_str(), figures);
  };
  StartFigures game_default, minimal_software, other_game;
  StartFigures game_gl, minimal_gl, game_software, minimal_software_renderer;
  {
    StartUp trial = Start(x, paths, game, quiet, picture);
    Stop(trial.pid);
    if (std::isnan(trial.seconds)) {
      std::fprintf(stderr, "the game never showed its picture\n");
      return 1;
    }
  }
  // The programs take turns, so that all see the same machine.
  for (int run = 0; wanted("start") && run < runs; ++run) {
    start_once(game, quiet, game_default);
    start_once(minimal_framebuffer, quiet, minimal_software);
    if (!paths.other_game.empty())
      measure_start(StartToWindow(x, paths, {paths.other_game}, quiet),
                    fs::path(paths.other_game).filename().c_str(), other_game);
    start_once(game, opengl, game_gl);
    start_once(minimal_renderer, opengl, minimal_gl);
    start_once(game, software, game_software);
    start_once(minimal_renderer, software, minimal_software_renderer);
  }
  const auto start_row = [&](const char* what, const StartFigures& mine,
                             const StartFigures& floor) {
    const double ratio = Median(mine.seconds) / Median(floor.seconds);
    std::string verdict = AtMost(ratio, 1.2, "%.2fx");
    if (mine.blank > 0) verdict += ", blank first " + std::to_string(mine.blank) + " times";
    table.push_back({what,
                     Format("%.1f ms", 1000 * Median(mine.seconds)) + " = " +
                         Format("%.2fx", ratio) + ", blank first: " + std::to_string(mine.blank) +
                         "/" + std::to_string(mine.seconds.size()),
                     Format("%.1f ms", 1000 * Median(floor.seconds)), "<= 1.2x, no blank",
                     verdict});
  };
  const auto memory_row = [&](const std::string& what, const std::vector<double>& megabytes,
                              const StartFigures& floor, double limit) {
    const double ratio = Median(megabytes) / Median(floor.megabytes);
    table.push_back({what, Format("%.1f MB", Median(megabytes)) + " = " + Format("%.2fx", ratio),
                     Format("%.1f MB", Median(floor.megabytes)), "<= " + Format("%.1fx", limit),
                     AtMost(ratio, limit, "%.2fx")});
  };
  if (wanted("start")) {
    start_row("start-up to the picture, as started by default; floor: minimal, window framebuffer",
              game_default, minimal_software);
    if (!paths.other_game.empty()) {
      const double ratio = Median(game_default.seconds) / Median(other_game.seconds);
      table.push_back(
          {"start-up: game to the whole picture; floor: xmancala to its mapped window",
           Format("%.1f ms", 1000 * Median(game_default.seconds)) + " = " + Format("%.2fx", ratio),
           Format("%.1f ms", 1000 * Median(other_game.seconds)), "no slower",
           AtMost(ratio, 1, "%.2fx")});
      // What SDL2 itself costs before any of the game's own work.
      const double floor_ratio = Median(minimal_software.seconds) / Median(other_game.seconds);
      table.push_back({"start-up: minimal, window framebuffer, to its picture; floor: xmancala",
                       Format("%.1f ms", 1000 * Median(minimal_software.seconds)) + " = " +
                           Format("%.2fx", floor_ratio),
                       Format("%.1f ms", 1000 * Median(other_game.seconds)), "stated", "stated"});
    }
    start_row("start-up to the picture, SDL_RENDER_DRIVER=opengl; floor: minimal, same renderer",
              game_gl, minimal_gl);
    start_row("start-up to the picture, SDL_RENDER_DRIVER=software; floor: minimal, same renderer",
              game_software, minimal_software_renderer);
    memory_row("peak memory (VmHWM) at start, as started by default; floor: minimal, framebuffer",
               game_default.megabytes, minimal_software, 1.1);
    memory_row("peak memory (VmHWM) at start, SDL_RENDER_DRIVER=opengl; floor: minimal, same",
               game_gl.megabytes, minimal_gl, 1.2);
    memory_row("peak memory (VmHWM) at start, SDL_RENDER_DRIVER=software; floor: minimal, same",
               game_software.megabytes, minimal_software_renderer, 1.2);
    if (!paths.other_game.empty()) {
      table.push_back({"peak memory (VmHWM) of xmancala, 0.5 s after its window",
                       Format("%.1f MB", Median(other_game.megabytes)), "", "stated", "stated"});
    }
  }

  // A live game: an answer to a click, a deal, then rest.
  std::fprintf(stderr, "responsiveness, CPU, memory...\n");
  std::vector<double> answers, deal_cpu, idle_cpu, other_idle_cpu, game_megabytes;
  int deals_tried = 0;
  for (int run = 0; wanted("live") && run < runs; ++run) {
    StartUp start = Start(x, paths, game, quiet, picture);
    std::optional<Window> window = x.Find("Tumbrix");
    if (!window || std::isnan(start.seconds)) {
      Stop(start.pid);
      continue;
    }
    x.Use(*window);
    x.MovePointer(490, 350);
    x.Focus(*window);
    Sleep(0.3);
    const std::uint32_t frame = kPalette[5];
    for (int click = 0; click < 10; ++click) {
      // Clicks fall at every phase of the display refresh.
      Sleep(0.15 + 0.0037 * click);
      const double pressed = Now();
      x.Click(3);
      if (!WaitUntil([&] { return x.Pixel(469, 29) == frame; }, 2)) break;
      answers.push_back(Now() - pressed);
      Sleep(0.15);
      x.Click(3);  // and off again
      WaitUntil([&] { return x.Pixel(469, 29) != frame; }, 2);
    }
    Sleep(0.3);
    ++deals_tried;
    if (const auto share = DealCpuShare(x, start.pid, picture)) deal_cpu.push_back(*share);
    // At rest with a dealt board, once the sound device has closed.
    Sleep(kAudioCloseWaitSeconds);
    idle_cpu.push_back(CpuShareWhile(start.pid, [] { Sleep(10); }));
    game_megabytes.push_back(PeakResidentMegabytes(start.pid));
    Stop(start.pid);
    // The other game at rest, as a yardstick.
    if (paths.other_game.empty()) continue;
    StartUp other = StartToWindow(x, paths, {paths.other_game}, quiet);
    if (!std::isnan(other.seconds)) {
      Sleep(2);
      other_idle_cpu.push_back(CpuShareWhile(other.pid, [] { Sleep(5); }));
    }
    Stop(other.pid);
  }
  if (wanted("live")) {
    table.push_back({"answer: right-click on the switch to the count field shown, median",
                     Format("%.1f ms", 1000 * Median(answers)), "", "<= 17 ms",
                     AtMost(1000 * Median(answers), 17, "%.1f ms")});
    table.push_back({"answer: the same, worst of " + std::to_string(answers.size()),
                     Format("%.1f ms", 1000 * Max(answers)), "", "< 25 ms",
                     AtMost(1000 * Max(answers), 25, "%.1f ms")});
    table.push_back(
        {"CPU at rest, dealt board, 10 s (4 s after the deal); floor: xmancala at rest, 5 s",
         Format("%.3f %% of a core", 100 * Median(idle_cpu)),
         paths.other_game.empty() ? "" : Format("%.3f %%", 100 * Median(other_idle_cpu)),
         "<= 0.1 %", AtMost(100 * Median(idle_cpu), 0.1, "%.3f %%")});
    table.push_back({"CPU while dealing 36 stones (first 2 s, sound on), scale 1",
                     DealCpuFigure(deal_cpu, deals_tried), "", "stated", "stated"});
    if (wanted("start"))
      memory_row(
          "peak memory (VmHWM) after a deal, as started by default; floor: minimal, "
          "framebuffer",
          game_megabytes, minimal_software, 1.1);
  }

  // Larger displays: the pace of a deal and the CPU it takes when the picture is scaled up.
  for (const Scale& scale : kLargerScales) {
    if (!wanted("scale")) break;
    std::fprintf(stderr, "scale %d...\n", scale.factor);
    VirtualDisplay display(kScreenWidth * scale.factor, kScreenHeight * scale.factor);
    const std::string where =
        ", scale " + std::to_string(scale.factor) + " (" + ScreenSize(scale.factor) + " display)";
    if (display.name().empty()) {
      table.push_back({"scale " + std::to_string(scale.factor), "no X server of that size", "", "",
                       "not measured"});
      continue;
    }
    if (scale.pace) {
      pace_row("pace: deal of 36, sound off, wall / 36 ticks" + where,
               RunPace(paths, runs, {{"DISPLAY", display.name()}}), "deal_silent", "1.00 +- 0.03",
               true);
    }
    if (!scale.cpu) continue;
    Display11 larger(display.name().c_str());
    Environment environment = quiet;
    environment.push_back({"DISPLAY", display.name()});
    std::vector<double> scaled_deal_cpu;
    for (int run = 0; run < runs; ++run) {
      StartUp start = Start(larger, paths, game, environment, picture);
      std::optional<Window> window = larger.Find("Tumbrix");
      if (window && !std::isnan(start.seconds)) {
        larger.Use(*window);
        larger.MovePointer(490, 350);
        larger.Focus(*window);
        Sleep(0.3);
        if (const auto share = DealCpuShare(larger, start.pid, picture))
          scaled_deal_cpu.push_back(*share);
      }
      Stop(start.pid);
    }
    table.push_back({"CPU while dealing 36 stones (first 2 s, sound on)" + where,
                     DealCpuFigure(scaled_deal_cpu, runs), "", "stated", "stated"});
  }

  // Sound: a deal of 72 stones captured by the disk audio driver, in one opening of the device.
  std::fprintf(stderr, "sound...\n");
  std::vector<SoundCheck> sounds;
  for (int run = 0; wanted("sound") && run < std::min(runs, 3); ++run) {
    const fs::path capture = paths.folder / "sound.raw";
    fs::remove(capture);
    StartUp start =
        Start(x, paths, game,
              {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture.string()}}, picture);
    std::optional<Window> window = x.Find("Tumbrix");
    if (!window) {
      Stop(start.pid);
      continue;
    }
    x.Use(*window);
    x.Focus(*window);
    x.MovePointer(308, 456);
    Sleep(0.2);
    x.Click(1);  // 6 stones a pit: its clicks open the sound device
    Sleep(kAudioCloseWaitSeconds);
    x.MovePointer(100, 350);  // the New button
    Sleep(0.1);
    x.Click(1);
    Sleep(72 * kTickSeconds + 0.5 + kAudioCloseWaitSeconds);
    sounds.push_back(CheckDealSound(ReadSamples(capture), 72));
    Stop(start.pid);
  }
  if (wanted("sound")) {
    // One row for all the runs: the least captured, the most that differ, every gap.
    std::size_t fewest_samples = SIZE_MAX, expected_samples = 0, most_differing = 0;
    long gaps = 0;
    int worst_edge = 0, captured = 0;
    for (const SoundCheck& sound : sounds) {
      captured += sound.captured;
      fewest_samples = std::min(fewest_samples, sound.deal_samples);
      expected_samples = std::max(expected_samples, sound.expected_samples);
      most_differing = std::max(most_differing, sound.differing_samples);
      gaps += sound.gaps;
      worst_edge = std::max(worst_edge, sound.worst_tone_edge_samples);
    }
    const bool met = captured == static_cast<int>(sounds.size()) && !sounds.empty() &&
                     most_differing == 0 && gaps == 0;
    table.push_back(
        {"sound: deal of 72 at real speed, disk driver, " + std::to_string(sounds.size()) + " runs",
         sounds.empty()
             ? std::string("nothing captured")
             : std::to_string(captured) + " captured, fewest " + std::to_string(fewest_samples) +
                   "/" + std::to_string(expected_samples) + " samples, most differing " +
                   std::to_string(most_differing) + ", gaps " + std::to_string(gaps) +
                   ", tone edges off by <= " + std::to_string(worst_edge) + " samples",
         "own synthesiser", "0 differ, 0 gaps", met ? "met" : "missed"});
  }

  std::size_t widths[5] = {4, 6, 5, 4, 3};
  table.insert(table.begin(), {"What", "Figure", "Floor", "Goal", "Met"});
  for (const Row& row : table) {
    widths[0] = std::max(widths[0], row.what.size());
    widths[1] = std::max(widths[1], row.figure.size());
    widths[2] = std::max(widths[2], row.floor.size());
    widths[3] = std::max(widths[3], row.goal.size());
    widths[4] = std::max(widths[4], row.verdict.size());
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Row& row = table[i];
    std::printf("| %-*s | %-*s | %-*s | %-*s | %-*s |\n", static_cast<int>(widths[0]),
                row.what.c_str(), static_cast<int>(widths[1]), row.figure.c_str(),
                static_cast<int>(widths[2]), row.floor.c_str(), static_cast<int>(widths[3]),
                row.goal.c_str(), static_cast<int>(widths[4]), row.verdict.c_str());
    if (i == 0) {
      for (std::size_t width : widths) std::printf("|%s", std::string(width + 2, '-').c_str());
      std::printf("|\n");
    }
  }
  // The machine may be shared: its load says how far to trust the timings.
  std::printf(
      "Medians of %d runs each. Load average (1 min) before: %.1f, after: %.1f, on %ld "
      "cores.\n",
      runs, load_before, LoadAverage(), ::sysconf(_SC_NPROCESSORS_ONLN));
  fs::remove_all(paths.folder);
  return 0;
}

}  // namespace
}  // namespace tumbrix::bench

int main(int argc, char** argv) { return tumbrix::bench::Main(argc, argv); }
