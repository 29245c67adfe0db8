// Where an SDL2 program's start-up to its mapped window goes, step by step, on X11: the same
// calls the game makes to show its first picture through the window framebuffer, each stamped
// against the moment of fork. Run as
//   tumbrix_start_timeline RUNS [NAME=VALUE...]
// it starts itself RUNS times (with the settings in its environment) and prints each step's
// median share.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr char kStartVariable[] = "TUMBRIX_TIMELINE_FORK_NS";
constexpr std::array<const char*, 7> kSteps = {"exec and dynamic loading, to main",
                                               "SDL_InitSubSystem(VIDEO)",
                                               "SDL_StartTextInput",
                                               "SDL_CreateWindow, hidden",
                                               "SDL_GetWindowSurface",
                                               "picture drawn into the surface",
                                               "SDL_ShowWindow (returns once mapped)"};

long long NowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The child: the game's calls up to its first picture, each step's end written to `out` in
// milliseconds since fork.
int RunSteps(long long fork_ns) {
  std::vector<double> done;
  const auto stamp = [&] { done.push_back((NowNanoseconds() - fork_ns) / 1e6); };
  stamp();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  stamp();
  SDL_StartTextInput();
  stamp();
  SDL_Window* window = SDL_CreateWindow("Tumbrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640, 480, SDL_WINDOW_HIDDEN);
  if (!window) return 1;
  stamp();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return 1;
  stamp();
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0xAA));
  stamp();
  SDL_ShowWindow(window);
  stamp();
  for (double milliseconds : done) std::printf("%.3f\n", milliseconds);
  std::fflush(stdout);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* fork_ns = std::getenv(kStartVariable)) return RunSteps(std::atoll(fork_ns));
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s RUNS [NAME=VALUE...]\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<std::vector<double>> times(kSteps.size());
  for (int run = 0; run < runs; ++run) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 1;
    const long long begin = NowNanoseconds();
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(pipe_ends[1], STDOUT_FILENO);
      close(pipe_ends[0]);
      for (int i = 2; i < argc; ++i) putenv(argv[i]);
      setenv(kStartVariable, std::to_string(begin).c_str(), 1);
      execv("/proc/self/exe", argv);
      _exit(127);
    }
    close(pipe_ends[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<double> stamps;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      stamps.push_back(std::atof(text.substr(at, end - at).c_str()));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    if (stamps.size() != kSteps.size()) {
      std::fprintf(stderr, "run %d: the program stopped early\n", run);
      return 1;
    }
    for (std::size_t step = 0; step < kSteps.size(); ++step)
      times[step].push_back(stamps[step] - (step > 0 ? stamps[step - 1] : 0));
  }
  // One line a step: its median share in milliseconds, a tab, what it is.
  for (std::size_t step = 0; step < kSteps.size(); ++step)
    std::printf("%.3f\t%s\n", Median(times[step]), kSteps[step]);
  return 0;
}
