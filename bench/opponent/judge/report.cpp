#include "report.h"

#include <sstream>

namespace judge {

std::string Percent(int part, int whole) {
  return Format("%.1f %% (%d of %d)", whole > 0 ? 100.0 * part / whole : 0.0, part, whole);
}

std::string GoalAtLeast(double figure_percent, double goal_percent) {
  if (figure_percent >= goal_percent) return "met";
  return Format("missed by %.1f points", goal_percent - figure_percent);
}

std::string TableText(const std::vector<Row>& rows) {
  std::ostringstream text;
  text << "| What | Figure | Goal | Met |\n|---|---|---|---|\n";
  for (const Row& row : rows) {
    text << "| " << row.what << " | " << row.figure << " | " << row.goal << " | " << row.met
         << " |\n";
  }
  return text.str();
}

}  // namespace judge
