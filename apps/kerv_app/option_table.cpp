#include "kerv_app/option_table.hpp"

#include "kerv_app/number_text.hpp"

namespace kerv_app::cli {

OptionSpec switch_option(std::string_view name, std::function<void(Options&)> set) {
    return {name, [set = std::move(set)](ArgumentCursor&, Options& options, std::string_view) {
                set(options);
                return ParseResult{};
            }};
}

OptionSpec
value_option(std::string_view name, std::string missing,
             std::function<ParseResult(Options&, std::string value, std::string_view name)> store) {
    return {name, [missing = std::move(missing), store = std::move(store)](
                      ArgumentCursor& cursor, Options& options, std::string_view typed) {
                std::optional<std::string> value = cursor.take();
                if (!value)
                    return fail(missing);
                return store(options, std::move(*value), typed);
            }};
}

OptionSpec text_option(std::string_view name, std::string missing,
                       std::function<void(Options&, std::string)> store) {
    return value_option(
        name, std::move(missing),
        [store = std::move(store)](Options& options, std::string value, std::string_view) {
            store(options, std::move(value));
            return ParseResult{};
        });
}

OptionSpec word_option(std::string_view name, std::string missing, std::string unknown,
                       std::vector<std::string_view> words,
                       std::function<void(Options&, std::size_t)> store) {
    return value_option(
        name, std::move(missing),
        [unknown = std::move(unknown), words = std::move(words),
         store = std::move(store)](Options& o, std::string v, std::string_view) -> ParseResult {
            for (std::size_t i = 0; i < words.size(); ++i) {
                if (v == words[i]) {
                    store(o, i);
                    return {};
                }
            }
            return fail(unknown);
        });
}

std::string number_error(std::string_view option, std::string_view reason) {
    return number_option_error(option, reason);
}

} // namespace kerv_app::cli
