#pragma once
// Where a run writes its lines: plans, summaries and listings to `out`, notices and errors to
// `err`.

#include <ostream>

namespace kerv_extract {

struct Console {
    std::ostream& out;
    std::ostream& err;
};

} // namespace kerv_extract
