// The bench's table: one row a figure, with its goal and whether the goal is met, and the
// wording its figures share.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace judge {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Row {
  std::string what;
  std::string figure;
  std::string goal;
  std::string met;
};

std::string Format(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// "12.5 % (25 of 200)".
std::string Percent(int part, int whole);
// "met", or by how many points the figure missed.
std::string GoalAtLeast(double figure_percent, double goal_percent);
// The rows as a markdown table.
std::string TableText(const std::vector<Row>& rows);

}  // namespace judge
