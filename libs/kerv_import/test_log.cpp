#include "kerv_import/test_log.hpp"

#include "kerv_import/import_log.hpp"

#include <mutex>
#include <string_view>

namespace kerv_import::test_log {

namespace {

std::mutex g_mutex;
Lines* g_lines = nullptr;

void sink(bool warning, std::string_view text) {
    std::lock_guard lock(g_mutex);
    if (g_lines)
        g_lines->emplace_back(warning, std::string(text));
}

} // namespace

Capture::Capture() {
    set_import_log_sink(sink);
    std::lock_guard lock(g_mutex);
    g_lines = new Lines();
}

Capture::~Capture() {
    std::lock_guard lock(g_mutex);
    delete g_lines;
    g_lines = nullptr;
}

Lines Capture::lines() const {
    std::lock_guard lock(g_mutex);
    return g_lines ? *g_lines : Lines{};
}

} // namespace kerv_import::test_log
