/*
 * Reduces lists of measurements to single figures, words the verdict on each and prints the
 * finished rows as a table. An empty list becomes NAN, which the two judging functions turn into
 * "not measured", so a measurement that yielded nothing reaches the verdict column without a
 * special case. Nothing is kept between calls.
 */
#include "bench_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tumbrix::bench {

// Takes its own copy because sorting reorders it. An even count gives the mean of the two middle
// values: {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Max(const std::vector<double>& values) {
  return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

// The format must take exactly one double. Text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string AtMost(double value, double limit, const char* format) {
  if (std::isnan(value)) return "not measured";
  return value <= limit ? "met" : "missed by " + Format(format, value - limit);
}

std::string Within(double value, double target, double tolerance) {
  if (std::isnan(value)) return "not measured";
  // How far the value lies outside the band on either side: 1.05 against 1 with tolerance 0.03
  // gives "missed by 0.020".
  const double beyond = std::fabs(value - target) - tolerance;
  return beyond <= 0 ? "met" : "missed by " + Format("%.3f", beyond);
}

void PrintTable(const Table& rows) {
  Table table = rows;
  // The lengths of the five heading words, in column order.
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
      // Two more dashes than the column width cover the spaces on both sides of a cell.
      for (std::size_t width : widths) std::printf("|%s", std::string(width + 2, '-').c_str());
      std::printf("|\n");
    }
  }
}

}  // namespace tumbrix::bench
