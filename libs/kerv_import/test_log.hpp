#pragma once
// Tests: collects the import log's messages while a Capture lives. The process-wide sink is
// registered once, by the first Capture.

#include <string>
#include <utility>
#include <vector>

namespace kerv_import::test_log {

using Lines = std::vector<std::pair<bool, std::string>>;

class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    Lines lines() const;
};

} // namespace kerv_import::test_log
