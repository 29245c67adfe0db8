#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "exact_solver.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "start") {
    const int stones_per_pit = std::atoi(argv[2]);
    const int table_stones = std::atoi(argv[3]);
    const std::string cache = argc > 4 ? argv[4] : "";
    auto start = std::chrono::steady_clock::now();
    judge::EndgameTable table(table_stones, static_cast<int>(std::thread::hardware_concurrency()),
                              cache);
    std::printf("table %d: %zu positions, %s in %.1f s\n", table_stones, table.size(),
                table.was_computed() ? "computed" : "read", SecondsSince(start));
    judge::ExactSolver solver(table, 24);
    start = std::chrono::steady_clock::now();
    const judge::Position position = judge::StartPosition(stones_per_pit);
    const int value = solver.Value(position);
    std::printf("start with %d a pit: %+d, %llu nodes, %.1f s\n", stones_per_pit, value,
                static_cast<unsigned long long>(solver.nodes()), SecondsSince(start));
    return 0;
  }
  std::cerr << "usage: " << argv[0] << " start STONES TABLE_STONES [CACHE]\n";
  return 2;
}
