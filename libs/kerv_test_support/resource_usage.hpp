#pragma once
// Measuring what a call costs in memory, for tests that bound a reader's cost on hostile input.
// Counts the pages the process touched for the first time (minor page faults), which follows
// the memory actually written, unlike the size of an allocation or the wall time.

#include <cstdint>
#include <functional>
#include <optional>

namespace kerv_test_support {

// The minor page faults taken while `work` runs.
std::uint64_t page_faults_during(const std::function<void()>& work);

// The page size the counts above are in.
std::uint64_t page_bytes();

// The growth of the process's resident memory at its highest while `work` runs, in bytes: the
// allocator's free memory is handed back and the high-water mark reset first, so the figure is
// the work's own. Nothing where the system keeps no resettable mark (only Linux does).
std::optional<std::uint64_t> resident_growth_during(const std::function<void()>& work);

} // namespace kerv_test_support
