#pragma once
// The diagnostics self-test: each mode ends the process in one known way, so the session log,
// the failure records and the reporting of a panic on another thread can be checked without
// any game data.

#include "kerv_app/startup.hpp"

#include <expected>
#include <optional>
#include <string>

namespace kerv_app::startup {

// `mode` is the text after "--diagnostics-self-test=", absent for the bare option. The panic
// mode panics instead of returning.
std::expected<void, AppError> run_diagnostics_self_test(const std::optional<std::string>& mode);

} // namespace kerv_app::startup
