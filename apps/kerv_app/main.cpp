// kerv-app: the game program.
#include "kerv_app/media_stages.hpp"
#include "kerv_app/shell_platform.hpp"
#include "kerv_app/startup.hpp"

int main(int argc, char** argv) {
    kerv_app::media_stages::ImportingApplication app(argc, argv);
    return kerv_app::startup::app_main(kerv_app::shell_platform::program_arguments(argc, argv),
                                       app);
}
