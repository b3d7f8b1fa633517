#include "kerv_import/import_log.hpp"

#include <atomic>

namespace kerv_import {

namespace {

// A plain atomic with no destructor, so threads still running at exit can read it.
std::atomic<ImportLogSink> g_sink{nullptr};

} // namespace

void set_import_log_sink(ImportLogSink sink) {
    ImportLogSink expected = nullptr;
    g_sink.compare_exchange_strong(expected, sink);
}

void import_log(bool warning, std::string_view text) {
    if (const ImportLogSink sink = g_sink.load())
        sink(warning, text);
}

} // namespace kerv_import
