#pragma once
// The start-up stage in progress, kept so that a failure report can name where it happened,
// and the "Stage started" / "Stage completed" lines of the session log.

#include "kerv_app/panic.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace kerv_app::diagnostics {

class SessionLog;

inline constexpr const char* kStageUnavailable = "startup or running (stage unavailable)";

class StageSlot {
public:
    struct Stage {
        const char* name;
        std::chrono::steady_clock::time_point began;
    };

    // Replaces the stage in progress (the replaced one gets no completion line).
    void set(const char* name, std::chrono::steady_clock::time_point now);
    // Empties the slot and returns what it held.
    std::optional<Stage> take();
    // The stage name, or kStageUnavailable when the slot is empty, poisoned or stays busy.
    std::string text();

private:
    panic::PoisonMutex mutex_;
    std::optional<Stage> stage_;
};

// Records `name` (a constant of the program) as the stage in progress and writes
// "Stage started: <name>". Both calls do nothing before a session log is installed.
void set_startup_stage(SessionLog& log, const char* name);
// Writes "Stage completed: <name> (<seconds>s)" for the stage in progress and empties the slot.
void flush_startup_log(SessionLog& log);

// The same, on the installed session log.
void set_startup_stage(const char* name);
void flush_startup_log();
// The current stage of the installed session log, else kStageUnavailable.
std::string stage_text();

} // namespace kerv_app::diagnostics
