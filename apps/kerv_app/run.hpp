#pragma once
// The run function of kerv-app: the command line, the start-up stages and the game loop.

#include "kerv_app/startup.hpp"

namespace kerv_app::run {

class CommandLineApplication final : public startup::Application {
public:
    startup::RunOutcome
    run_application(startup::EventLoopSlot& slot,
                    std::optional<std::vector<std::uint8_t>> restart_picture) override;
};

} // namespace kerv_app::run
