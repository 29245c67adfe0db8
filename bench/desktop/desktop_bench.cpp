// The game as a player feels it, measured from outside on an X display: pace, answer to a
// click, CPU at rest and while dealing, start-up, memory, sound and the end on request, beside the
// least an SDL2 program does and beside another X11 sowing game. Events go in through XTest, the
// window is read back with XGetImage, CPU and memory come from /proc. Larger scales run on X
// servers of their own. Prints one table. Run under Xvfb at 24 bits (bench/run does all of it).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_table.h"
#include "parts.h"
#include "platform/screen.h"
#include "proc_figures.h"
#include "shell/background_picture.h"
#include "x_display.h"

namespace tumbrix::bench {
namespace {

namespace fs = std::filesystem;
using platform::kPalette;
using platform::kScreenHeight;
using platform::kScreenWidth;

// The picture as it should show, 0xRRGGBB; none when the file does not read.
std::optional<std::vector<std::uint32_t>> PictureAsShown(const char* file) {
  platform::Screen screen;
  screen.OpenGraphicsScreen();
  if (LoadBackgroundPicture(screen, file)) return std::nullopt;
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      picture[static_cast<std::size_t>(y * kScreenWidth + x)] =
          kPalette[static_cast<std::size_t>(screen.Pixel(x, y))];
  return picture;
}

// The picture as a raw file for the minimal program.
void WriteRawPicture(const std::vector<std::uint32_t>& picture, const fs::path& file) {
  std::ofstream raw(file, std::ios::binary);
  for (std::uint32_t pixel : picture) {
    const std::uint32_t argb = 0xFF000000u | pixel;
    raw.write(reinterpret_cast<const char*>(&argb), sizeof argb);
  }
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
  // Which parts to measure: any of pace, start, live, scale, sound and end.
  const std::string parts = argc > 7 ? argv[7] : "pace,start,live,scale,sound,end";
  const auto wanted = [&](const char* part) { return parts.find(part) != std::string::npos; };
  fs::create_directories(paths.folder);
  fs::copy_file(argv[2], paths.folder / kPictureFileName, fs::copy_options::overwrite_existing);
  const double load_before = LoadAverage();

  std::optional<std::vector<std::uint32_t>> picture = PictureAsShown(argv[2]);
  if (!picture) {
    std::fprintf(stderr, "cannot read the picture %s\n", argv[2]);
    return 1;
  }
  WriteRawPicture(*picture, paths.folder / "picture.argb");

  Display11 x;
  Table table;
  Bench bench{paths, runs, std::move(*picture), x, table};

  std::fprintf(stderr, "pace...\n");
  if (wanted("pace")) MeasurePace(bench);
  std::fprintf(stderr, "start-up...\n");
  if (!GameShowsItsPicture(bench)) {
    std::fprintf(stderr, "the game never showed its picture\n");
    return 1;
  }
  std::optional<StartFigures> framebuffer_floor;
  if (wanted("start")) {
    framebuffer_floor = MeasureStartUp(bench);
    MeasureStartToMappedWindow(bench);
  }
  std::fprintf(stderr, "responsiveness, CPU, memory...\n");
  if (wanted("live")) MeasureLiveGame(bench, framebuffer_floor);
  if (wanted("scale")) MeasureLargerScales(bench);
  std::fprintf(stderr, "sound...\n");
  if (wanted("sound")) MeasureSound(bench);
  std::fprintf(stderr, "ending...\n");
  if (wanted("end")) MeasureEndRequests(bench);

  PrintTable(table);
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
