#pragma once
// Measuring what a call costs in memory, for tests that bound a reader's cost on hostile input.
// Counts the pages the process touched for the first time (minor page faults), which follows
// the memory actually written, unlike the size of an allocation or the wall time.

#include <cstdint>
#include <functional>

namespace kerv_test_support {

// The minor page faults taken while `work` runs.
std::uint64_t page_faults_during(const std::function<void()>& work);

// The page size the counts above are in.
std::uint64_t page_bytes();

} // namespace kerv_test_support
