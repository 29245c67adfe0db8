// The levels' choices against perfect play: on the sample's small positions whether a level's
// move keeps the exact value, on its large ones whether it keeps the outcome. Each level's
// misses are listed in the cache folder, misses-LEVEL.txt, for its author.
#pragma once

#include <string>
#include <vector>

#include "exact_solver.h"
#include "options.h"
#include "report.h"

namespace judge {

void JudgeChoices(const Options& options, const EndgameTable& table,
                  const std::vector<std::string>& levels, std::vector<Row>& rows);

}  // namespace judge
