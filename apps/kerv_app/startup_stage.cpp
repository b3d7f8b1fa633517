#include "kerv_app/startup_stage.hpp"

#include "kerv_app/session_log.hpp"

#include <utility>

namespace kerv_app::diagnostics {

using panic::LockStatus;

// Setting and taking wait for the slot: a failure report reading it on another thread holds
// it only for a copy, and a skipped update would name the wrong stage later. Reading it for a
// report waits only briefly, so the failure path never blocks.
void StageSlot::set(const char* name, std::chrono::steady_clock::time_point now) {
    auto locked = mutex_.lock();
    if (locked.status == LockStatus::Acquired)
        stage_ = Stage{name, now};
}

std::optional<StageSlot::Stage> StageSlot::take() {
    auto locked = mutex_.lock();
    if (locked.status != LockStatus::Acquired)
        return std::nullopt;
    return std::exchange(stage_, std::nullopt);
}

std::string StageSlot::text() {
    auto locked = mutex_.try_lock_for(kPanicLockWait);
    if (locked.status != LockStatus::Acquired || !stage_)
        return kStageUnavailable;
    return stage_->name;
}

void set_startup_stage(SessionLog& log, const char* name) {
    log.stage().set(name, log.clock().monotonic());
    log.write_line(Level::Info, std::string("Stage started: ") + name);
}

void flush_startup_log(SessionLog& log) {
    const auto stage = log.stage().take();
    if (!stage)
        return;
    log.write_line(Level::Info, std::string("Stage completed: ") + stage->name + " (" +
                                    seconds_3(log.clock().monotonic() - stage->began) + "s)");
}

void set_startup_stage(const char* name) {
    if (SessionLog* log = installed_session_log())
        set_startup_stage(*log, name);
}

void flush_startup_log() {
    if (SessionLog* log = installed_session_log())
        flush_startup_log(*log);
}

std::string stage_text() {
    SessionLog* log = installed_session_log();
    return log != nullptr ? log->stage().text() : std::string(kStageUnavailable);
}

} // namespace kerv_app::diagnostics
