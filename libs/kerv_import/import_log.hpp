#pragma once
// The import library's one hook into the application's log: a process-wide sink, set once.

#include <string_view>

namespace kerv_import {

// Receives a warning flag and a text; must be callable from any thread.
using ImportLogSink = void (*)(bool warning, std::string_view text);

// Registers the sink; the first registration stays, later calls have no effect.
void set_import_log_sink(ImportLogSink sink);

// Hands the message to the sink; dropped while no sink is registered.
void import_log(bool warning, std::string_view text);

} // namespace kerv_import
