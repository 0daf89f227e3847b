// Paper sizes the layer knows by name, for destinations that take any paper.
#pragma once

#include "platform/print.h"

#include <vector>

namespace platform::core {

// A4, A5, A3, Letter and Legal, in that order.
const std::vector<PaperSize>& commonPapers();

} // namespace platform::core
