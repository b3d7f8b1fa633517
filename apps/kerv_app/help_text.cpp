#include "kerv_app/parse_loop.hpp"
namespace kerv_app::cli {
std::string_view help_text() { return "Usage: kerv-app [--free-flight | --viewer | --quick-mission] [--theater CODE] [--capture-terrain OUTPUT.ppm] [--import MEDIA_DIR] [--import-only] [--no-audio] [--smoke-test] [--snapshot OUTPUT.ppm] [--snapshot-state STATE] [--background NAME]\n"; }
}
