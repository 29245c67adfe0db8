// The game as a player feels it, measured from outside on an X display: pace, answer to a
// click, CPU at rest and while dealing, start-up, memory and sound. Events go in through XTest,
// the window is read back with XGetImage, CPU and memory come from /proc. Prints one table.
// Run under Xvfb at 24 bits (bench/run does all of it).
#include <dirent.h>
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
  Display11() : display_(XOpenDisplay(nullptr)) {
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

  // The viewable top-level window of that name.
  std::optional<Window> Find(const char* name) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (!XQueryTree(display_, root_, &root_return, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* window_name = nullptr;
      if (XFetchName(display_, children[i], &window_name) && window_name) {
        XWindowAttributes attributes{};
        if (std::string(window_name) == name &&
            XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable)
          found = children[i];
        XFree(window_name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  void Use(Window window) {
    Window child = 0;
    XTranslateCoordinates(display_, window, root_, 0, 0, &left_, &top_, &child);
  }

  // The screen as shown, 0xRRGGBB, at a point of the 640 x 480 picture.
  std::uint32_t Pixel(int x, int y) {
    XImage* image = XGetImage(display_, root_, left_ + x, top_ + y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    const std::uint32_t value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
  }

  // Points of the window that differ from `expected`, on a grid of every `step` pixels.
  int Differing(const std::vector<std::uint32_t>& expected, int step) {
    XImage* image =
        XGetImage(display_, root_, left_, top_, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
    if (!image) return -1;
    int differing = 0;
    for (int y = step / 2; y < kScreenHeight; y += step) {
      for (int x = step / 2; x < kScreenWidth; x += step) {
        const std::uint32_t shown = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        differing += shown != expected[static_cast<std::size_t>(y * kScreenWidth + x)];
      }
    }
    XDestroyImage(image);
    return differing;
  }

  void MovePointer(int x, int y) {
    XTestFakeMotionEvent(display_, -1, left_ + x, top_ + y, CurrentTime);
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
};

struct Paths {
  std::string game;
  std::string minimal;
  std::string pace;
  fs::path folder;  // holds the picture, the raw picture and the captures
};

using Environment = std::vector<std::pair<std::string, std::string>>;

pid_t Launch(const Paths& paths, const std::vector<std::string>& command,
             const Environment& environment) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(paths.folder.c_str()) != 0) ::_exit(126);
    // The disk audio driver's warnings go to a log of their own.
    if (!std::freopen("log.txt", "a", stderr)) ::_exit(126);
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
  std::int64_t units = 0;
  for (const platform::Tone& tone : tones) units += tone.duration_units;
  std::vector<float> samples(
      static_cast<std::size_t>(platform::SamplePosition(units, kSampleRateHz)));
  platform::Synthesiser synthesiser(kSampleRateHz);
  std::size_t next = 0;
  synthesiser.Render(samples, [&]() -> std::optional<platform::Tone> {
    if (next == tones.size()) return std::nullopt;
    return tones[next++];
  });
  return samples;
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
};

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

int Main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s game picture minimal_window pace_bench [runs [parts]]\n",
                 argv[0]);
    return 2;
  }
  // The programs run in a folder of their own.
  Paths paths{fs::absolute(argv[1]).string(), fs::absolute(argv[3]).string(),
              fs::absolute(argv[4]).string(),
              fs::temp_directory_path() / ("tumbrix_bench_" + std::to_string(::getpid()))};
  const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
  // Which parts to measure: any of pace, start, live and sound.
  const std::string parts = argc > 6 ? argv[6] : "pace,start,live,sound";
  const auto wanted = [&](const char* part) { return parts.find(part) != std::string::npos; };
  fs::create_directories(paths.folder);
  fs::copy_file(argv[2], paths.folder / kPictureFileName, fs::copy_options::overwrite_existing);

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
  const Environment quiet = {{"SDL_AUDIODRIVER", "dummy"}};
  const Environment software = {{"SDL_AUDIODRIVER", "dummy"},
                                {"SDL_RENDER_DRIVER", "software"},
                                {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};

  // Pace, in process: the real view over the desktop backend.
  std::fprintf(stderr, "pace...\n");
  std::map<std::string, std::vector<double>> pace_ratio, pace_wall;
  if (wanted("pace")) {
    const std::string command = paths.pace + " " + std::to_string(runs);
    const pid_t pid = Launch(paths, {"/bin/sh", "-c", command + " > pace.txt"},
                             {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}});
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(paths.folder / "pace.txt");
    std::string name;
    double wall = 0;
    long ticks = 0;
    while (in >> name >> wall >> ticks) {
      pace_ratio[name].push_back(wall / (static_cast<double>(ticks) * kTickSeconds));
      pace_wall[name].push_back(wall);
    }
  }
  const auto pace_row = [&](const std::string& what, const std::string& name, const char* goal) {
    table.push_back({what,
                     Format("%.3f", Median(pace_ratio[name])) + " (" +
                         Format("%.3f s", Median(pace_wall[name])) + ")",
                     "", goal});
  };
  if (wanted("pace")) {
    pace_row("pace: deal of 36, sound off, wall / 36 ticks", "deal_silent", "1.00 +- 0.03");
    pace_row("pace: move of 13 stones, sound off, wall / its ticks", "move_silent", "1.00 +- 0.03");
    pace_row("pace: deal of 36, sound on, wall / 36 ticks", "deal_sound",
             "held back only by a full queue");
  }

  // Start-up and memory: the game against the minimal program, with both renderers.
  std::fprintf(stderr, "start-up...\n");
  const std::vector<std::string> game = {paths.game};
  const std::vector<std::string> minimal = {paths.minimal,
                                            (paths.folder / "picture.argb").string()};
  struct StartFigures {
    std::vector<double> seconds, megabytes;
    int blank = 0;
  };
  const auto start_once = [&](const std::vector<std::string>& command,
                              const Environment& environment, StartFigures& figures) {
    StartUp start = Start(x, paths, command, environment, picture);
    std::fprintf(stderr, "  %s: %.1f ms%s\n", fs::path(command[0]).filename().c_str(),
                 1000 * start.seconds, start.blank_seen ? ", blank first" : "");
    figures.seconds.push_back(start.seconds);
    figures.blank += start.blank_seen;
    Sleep(0.5);
    figures.megabytes.push_back(PeakResidentMegabytes(start.pid));
    Stop(start.pid);
  };
  StartFigures game_gl, minimal_gl, game_software, minimal_software;
  {
    StartUp trial = Start(x, paths, game, quiet, picture);
    Stop(trial.pid);
    if (std::isnan(trial.seconds)) {
      std::fprintf(stderr, "the game never showed its picture\n");
      return 1;
    }
  }
  // The game and the minimal program take turns, so that both see the same machine.
  for (int run = 0; wanted("start") && run < runs; ++run) {
    start_once(game, quiet, game_gl);
    start_once(minimal, quiet, minimal_gl);
    start_once(game, software, game_software);
    start_once(minimal, software, minimal_software);
  }
  const auto start_row = [&](const char* what, const StartFigures& mine,
                             const StartFigures& floor) {
    table.push_back({what,
                     Format("%.1f ms", 1000 * Median(mine.seconds)) + " = " +
                         Format("%.2fx", Median(mine.seconds) / Median(floor.seconds)) +
                         ", blank first: " + std::to_string(mine.blank) + "/" +
                         std::to_string(runs),
                     Format("%.1f ms", 1000 * Median(floor.seconds)), "<= 1.2x, no blank"});
  };
  if (wanted("start")) {
    start_row("start-up to the picture, default renderer (OpenGL)", game_gl, minimal_gl);
    start_row("start-up to the picture, software renderer", game_software, minimal_software);
  }

  // A live game: an answer to a click, a deal, then rest.
  std::fprintf(stderr, "responsiveness, CPU, memory...\n");
  std::vector<double> answers, deal_cpu, idle_cpu, game_megabytes;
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
    // The deal: the space bar, then its first 2 s (the deal of 36 stones lasts 2.1 s).
    Sleep(0.3);
    CpuSample cpu_before = SampleCpu(start.pid);
    double begin = Now();
    x.Key(XK_space);
    Sleep(2.0);
    deal_cpu.push_back(CpuSecondsBetween(cpu_before, SampleCpu(start.pid)) / (Now() - begin));
    // At rest with a dealt board, once the sound device has closed.
    Sleep(kAudioCloseWaitSeconds);
    cpu_before = SampleCpu(start.pid);
    begin = Now();
    Sleep(10);
    idle_cpu.push_back(CpuSecondsBetween(cpu_before, SampleCpu(start.pid)) / (Now() - begin));
    game_megabytes.push_back(PeakResidentMegabytes(start.pid));
    Stop(start.pid);
  }
  if (wanted("live")) {
    table.push_back({"answer: right-click on the switch to the count field shown, median",
                     Format("%.1f ms", 1000 * Median(answers)), "", "<= 17 ms"});
    table.push_back({"answer: the same, worst of " + std::to_string(answers.size()),
                     Format("%.1f ms", 1000 * Max(answers)), "", "< 25 ms"});
    table.push_back({"CPU at rest, dealt board, 10 s (4 s after the deal)",
                     Format("%.3f %% of a core", 100 * Median(idle_cpu)), "", "<= 0.1 %"});
    table.push_back({"CPU while dealing (first 2 s of a deal, sound on)",
                     Format("%.1f %% of a core", 100 * Median(deal_cpu)), "", "stated"});
    table.push_back({"peak memory (VmHWM), game after a deal, OpenGL",
                     Format("%.1f MB", Median(game_megabytes)) + " = " +
                         Format("%.2fx", Median(game_megabytes) / Median(minimal_gl.megabytes)),
                     Format("%.1f MB", Median(minimal_gl.megabytes)), "<= 1.2x"});
    table.push_back(
        {"peak memory (VmHWM), game at start, software",
         Format("%.1f MB", Median(game_software.megabytes)) + " = " +
             Format("%.2fx", Median(game_software.megabytes) / Median(minimal_software.megabytes)),
         Format("%.1f MB", Median(minimal_software.megabytes)), "<= 1.2x"});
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
  for (const SoundCheck& sound : sounds) {
    table.push_back({"sound: deal of 72 at real speed, disk driver",
                     std::string(sound.captured ? "" : "nothing captured; ") +
                         std::to_string(sound.deal_samples) + "/" +
                         std::to_string(sound.expected_samples) + " samples, " +
                         std::to_string(sound.differing_samples) + " differ, " +
                         std::to_string(sound.gaps) + " gaps, tone edges off by <= " +
                         std::to_string(sound.worst_tone_edge_samples) + " samples",
                     "own synthesiser", "0 differ, 0 gaps"});
  }

  std::size_t widths[4] = {4, 6, 5, 4};
  table.insert(table.begin(), {"What", "Figure", "Floor", "Goal"});
  for (const Row& row : table) {
    widths[0] = std::max(widths[0], row.what.size());
    widths[1] = std::max(widths[1], row.figure.size());
    widths[2] = std::max(widths[2], row.floor.size());
    widths[3] = std::max(widths[3], row.goal.size());
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Row& row = table[i];
    std::printf("| %-*s | %-*s | %-*s | %-*s |\n", static_cast<int>(widths[0]), row.what.c_str(),
                static_cast<int>(widths[1]), row.figure.c_str(), static_cast<int>(widths[2]),
                row.floor.c_str(), static_cast<int>(widths[3]), row.goal.c_str());
    if (i == 0)
      std::printf("|%s|%s|%s|%s|\n", std::string(widths[0] + 2, '-').c_str(),
                  std::string(widths[1] + 2, '-').c_str(), std::string(widths[2] + 2, '-').c_str(),
                  std::string(widths[3] + 2, '-').c_str());
  }
  std::printf("Medians of %d runs each.\n", runs);
  fs::remove_all(paths.folder);
  return 0;
}

}  // namespace
}  // namespace tumbrix::bench

int main(int argc, char** argv) { return tumbrix::bench::Main(argc, argv); }
