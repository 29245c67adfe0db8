// The time a level takes for a move where a search has the most to do, natively and, given its
// runner, in the browser's engine; and the memory each level adds over classic.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "report.h"

namespace judge {

void TimeMoves(const Options& options, const std::vector<std::string>& levels,
               std::vector<Row>& rows);

}  // namespace judge
