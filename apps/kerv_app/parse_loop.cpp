#include "kerv_app/parse_loop.hpp"

#include "kerv_app/option_table.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace kerv_app::cli {

namespace {

const std::unordered_map<std::string_view, OptionSpec>& option_index() {
    static const auto index = [] {
        std::unordered_map<std::string_view, OptionSpec> map;
        for (auto family : {mode_options, capture_options, replay_options, probe_options,
                            probe_event_options, ai_flight_options, flight_options, network_options,
                            recording_options, input_options, weapon_options, validation_options}) {
            for (OptionSpec& spec : family()) {
                // Two rows of one name would leave one of them unreachable.
                const std::string_view name = spec.name;
                if (!map.emplace(name, std::move(spec)).second) {
                    std::fprintf(stderr, "option listed twice: %.*s\n",
                                 static_cast<int>(name.size()), name.data());
                    std::abort();
                }
            }
        }
        return map;
    }();
    return index;
}

bool any_equals(const std::vector<std::string>& arguments,
                std::initializer_list<std::string_view> names) {
    return std::ranges::any_of(arguments, [&](const std::string& argument) {
        return std::ranges::find(names, argument) != names.end();
    });
}

} // namespace

std::expected<ParseOutcome, std::string> parse_arguments(std::vector<std::string> arguments) {
    Options options;
    ArgumentCursor cursor(std::move(arguments));
    const auto& index = option_index();
    while (std::optional<std::string> argument = cursor.take()) {
        if (*argument == "--help" || *argument == "-h")
            return ShowHelp{};
        if (*argument == "--version" || *argument == "-V")
            return ShowVersion{};
        const auto found = index.find(*argument);
        if (found == index.end())
            return std::unexpected("Unknown argument: " + *argument);
        if (auto handled = found->second.handle(cursor, options, *argument); !handled)
            return std::unexpected(std::move(handled.error()));
    }
    return options;
}

bool has_version_argument(const std::vector<std::string>& arguments) {
    return any_equals(arguments, {"--version", "-V"});
}

bool has_console_argument(const std::vector<std::string>& arguments) {
    return any_equals(arguments, {"--browse", "--map-port", "--find-games"});
}

std::size_t known_option_count() {
    return option_index().size();
}

} // namespace kerv_app::cli
