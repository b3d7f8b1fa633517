#include "kerv_app/run.hpp"

namespace kerv_app::run {

startup::RunOutcome
CommandLineApplication::run_application(startup::EventLoopSlot&,
                                        std::optional<std::vector<std::uint8_t>>) {
    // Nothing is parsed yet: every run ends here with the reason.
    return startup::Failed{startup::AppError{
        "kerv-app cannot run the game yet: its command line, start-up stages and game loop are "
        "not built; only --diagnostics-self-test works",
        {}}};
}

} // namespace kerv_app::run
