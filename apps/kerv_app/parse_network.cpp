// Options that join or host a multiplayer game, and the network one-shot commands.
#include "kerv_app/option_table.hpp"
#include "kerv_app/value_text.hpp"

namespace kerv_app::cli {

namespace {

using NetworkField = std::optional<std::string> NetworkOptions::*;

OptionSpec network_text(std::string_view name, std::string missing, NetworkField field) {
    return text_option(name, std::move(missing),
                       [field](Options& o, std::string v) { o.network.*field = std::move(v); });
}

// Seconds from `low` to 3600; a value that is no number, or NaN, fails the range test too.
OptionSpec seconds_option(std::string_view name, std::string message, double low,
                          std::optional<double> NetworkOptions::*field) {
    return value_option(
        name, message,
        [message, low, field](Options& o, std::string v, std::string_view) -> ParseResult {
            const auto seconds = read_f64(v);
            if (!seconds || !(*seconds >= low && *seconds <= 3600.0))
                return fail(message);
            o.network.*field = *seconds;
            return {};
        });
}

} // namespace

std::vector<OptionSpec> network_options() {
    return {
        network_text("--connect", "--connect needs HOST or HOST:PORT", &NetworkOptions::connect),
        text_option("--host", "--host needs a mission file",
                    [](Options& o, std::string v) { o.network.host = Path(v); }),
        network_text("--callsign", "--callsign needs a name", &NetworkOptions::callsign),
        network_text("--slot", "--slot needs a plane number", &NetworkOptions::slot),
        network_text("--password", "--password needs the password", &NetworkOptions::password),
        network_text("--port", "--port needs a port number", &NetworkOptions::port),
        network_text("--name", "--name needs a name", &NetworkOptions::name),
        network_text("--open-planes", "--open-planes needs friendly, all or plane numbers",
                     &NetworkOptions::open_planes),
        network_text("--master", "--master needs HOST or HOST:PORT", &NetworkOptions::master),
        switch_option("--list", [](Options& o) { o.network.list = true; }),
        seconds_option("--find-games", "--find-games needs a number of seconds, 0.1 to 3600", 0.1,
                       &NetworkOptions::find_games_seconds),
        seconds_option("--map-port", "--map-port needs a number of seconds, 0 to 3600", 0.0,
                       &NetworkOptions::map_port_seconds),
        seconds_option("--browse", "--browse needs a number of seconds, 0.1 to 3600", 0.1,
                       &NetworkOptions::browse_seconds),
    };
}

} // namespace kerv_app::cli
