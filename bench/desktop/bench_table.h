// The bench's one table: a row per figure, with its floor, its goal and whether it met it.
#pragma once

#include <string>
#include <vector>

namespace tumbrix::bench {

struct Row {
  std::string what;
  std::string figure;
  std::string floor;
  std::string goal;
  std::string verdict;  // "met", or how far from the goal
};

using Table = std::vector<Row>;

double Median(std::vector<double> values);
double Max(const std::vector<double>& values);

// One number in the printf format given.
std::string Format(const char* format, double value);

// "met", "missed by" how much, or "not measured" for a figure that is not a number.
std::string AtMost(double value, double limit, const char* format);
std::string Within(double value, double target, double tolerance);

// Under a heading row, each column as wide as its widest cell.
void PrintTable(const Table& rows);

}  // namespace tumbrix::bench
