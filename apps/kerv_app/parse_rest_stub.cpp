#include "kerv_app/option_table.hpp"
namespace kerv_app::cli {
std::vector<OptionSpec> probe_options() { return {}; }
std::vector<OptionSpec> probe_event_options() { return {}; }
std::vector<OptionSpec> ai_flight_options() { return {}; }
std::vector<OptionSpec> recording_options() { return {}; }
std::vector<OptionSpec> input_options() { return {}; }
std::vector<OptionSpec> weapon_options() { return {}; }
std::vector<OptionSpec> validation_options() { return {}; }
}
