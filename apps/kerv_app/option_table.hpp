#pragma once
// The pieces of the parse loop that the option families share: the argument cursor, the
// option table rows and the ways of taking a value.

#include "kerv_app/options.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_app::cli {

// The arguments after the program path, with one argument of look-ahead.
class ArgumentCursor {
public:
    explicit ArgumentCursor(std::vector<std::string> arguments)
        : arguments_(std::move(arguments)) {}

    std::optional<std::string> take() {
        if (next_ >= arguments_.size())
            return std::nullopt;
        return std::move(arguments_[next_++]);
    }
    const std::string* peek() const {
        return next_ < arguments_.size() ? &arguments_[next_] : nullptr;
    }

private:
    std::vector<std::string> arguments_;
    std::size_t next_ = 0;
};

using ParseResult = std::expected<void, std::string>;

inline ParseResult fail(std::string message) {
    return std::unexpected(std::move(message));
}

// One option of the parse loop: its name and its handler, called with the cursor after the
// name and the name as typed.
struct OptionSpec {
    std::string_view name;
    std::function<ParseResult(ArgumentCursor&, Options&, std::string_view)> handle;
};

// An option without a value.
OptionSpec switch_option(std::string_view name, std::function<void(Options&)> set);

// An option taking the next argument; `missing` is the message when there is none.
OptionSpec
value_option(std::string_view name, std::string missing,
             std::function<ParseResult(Options&, std::string value, std::string_view name)> store);

// An option taking the next argument as it is.
OptionSpec text_option(std::string_view name, std::string missing,
                       std::function<void(Options&, std::string)> store);

// An option taking one of `words` exactly; `store` gets the word's index. `missing` is the
// message without a value, `unknown` for any other word.
OptionSpec word_option(std::string_view name, std::string missing, std::string unknown,
                       std::vector<std::string_view> words,
                       std::function<void(Options&, std::size_t)> store);

// "<option> needs a number (<reason>)".
std::string number_error(std::string_view option, std::string_view reason);

// The families, each a table of its options.
std::vector<OptionSpec> mode_options();
std::vector<OptionSpec> capture_options();
std::vector<OptionSpec> replay_options();
std::vector<OptionSpec> probe_options();
std::vector<OptionSpec> probe_event_options();
std::vector<OptionSpec> ai_flight_options();
std::vector<OptionSpec> flight_options();
std::vector<OptionSpec> network_options();
std::vector<OptionSpec> recording_options();
std::vector<OptionSpec> input_options();
std::vector<OptionSpec> weapon_options();
std::vector<OptionSpec> validation_options();

} // namespace kerv_app::cli
