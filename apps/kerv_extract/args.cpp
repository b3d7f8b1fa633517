#include "kerv_extract/args.hpp"

#include "kerv_extract/driver.hpp"

#include "kerv_codec/text.hpp"

#include <algorithm>
#include <limits>

namespace kerv_extract::args {

using records::own_error;

const std::string_view kUsage =
    "Usage: kerv-extract --source FILE_OR_DIRECTORY [--out DIRECTORY] [--aircraft "
    "f18|rafale|f14|a4e|x31|mig29|su27|mig21|su25|mig23|su35|f22|f22n] [--weapons] [--music] "
    "[--creator] [--wav-previews] [--theater CODE|all] [--include GLOB] [--exclude-archive "
    "GLOB] [--list | --dry-run] [--overwrite] [--max-entry-mib N]\n"
    "\n"
    "Recursively discovers QXLIB archives by signature, independent of game/archive names.\n"
    "--source may also name a disc folder or a SETUP.ESA installer container, recognised\n"
    "by its signature; archives stored inside it are read in place and keep their\n"
    "container provenance (SETUP.ESA:VH_1.LIB). --list also prints the container directory.\n"
    "Extracts stored and raw-literal DCL entries. Source files remain untouched.\n"
    "Filters match resource names case-insensitively (* and ?), and may repeat.\n"
    "Existing identical files are reused; differing files require --overwrite.\n"
    "Output preserves source hierarchy/archive names. No resource code is executed.\n"
    "Raw ISO images, coded-literal DCL, and general format conversion are not implemented. "
    "--music --wav-previews adds lossless PCM WAV wrappers.\n"
    "Use tools/extract_assets for the portable entry point and SHA-256 report hashes.\n";

namespace {

std::unexpected<ExtractError> fail(std::string message) {
    return std::unexpected(own_error(std::move(message)));
}

std::unexpected<ExtractError> number_error(std::string kind, std::string message) {
    return std::unexpected(
        ExtractError{ExtractError::Origin::Number, std::move(kind), std::move(message)});
}

std::expected<std::string, ExtractError> parse_theater(std::string_view value) {
    std::string code = kerv_codec::text::ascii_upper(value);
    if (code == "ALL" || std::ranges::find(kTheaterCodes, code) != kTheaterCodes.end())
        return code;
    std::string message = "Unknown theater " + code + "; use all or one of: ";
    for (std::size_t i = 0; i < kTheaterCodes.size(); ++i) {
        if (i != 0)
            message += ", ";
        message += kTheaterCodes[i];
    }
    return fail(std::move(message));
}

} // namespace

std::expected<std::uint64_t, ExtractError> parse_u64(std::string_view text) {
    if (text.empty())
        return number_error("Empty", "cannot parse integer from empty string");
    std::string_view digits = text;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty())
        return number_error("InvalidDigit", "invalid digit found in string");
    std::uint64_t value = 0;
    bool overflow = false;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return number_error("InvalidDigit", "invalid digit found in string");
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    if (overflow)
        return number_error("Overflow", "number too large to fit in target type");
    return value;
}

std::expected<ParsedArgs, ExtractError> parse_extract_args(std::span<const std::string> args) {
    ParsedArgs parsed;
    ExtractOptions& options = parsed.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The value of an option: the next argument, whatever it is.
        const auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            return parsed;
        } else if (arg == "--source") {
            const std::string* path = value();
            if (!path)
                return fail("--source needs a path");
            options.source = records::path_from_utf8(*path);
        } else if (arg == "--out") {
            const std::string* path = value();
            if (!path)
                return fail("--out needs a path");
            options.out = records::path_from_utf8(*path);
        } else if (arg == "--aircraft") {
            const std::string* id = value();
            if (!id)
                return fail("--aircraft needs a supported aircraft ID (see --help)");
            auto aircraft = kerv_formats::aircraft::parse_aircraft_id(*id);
            if (!aircraft)
                return std::unexpected(records::io_error(aircraft.error()));
            options.aircraft.push_back(*aircraft);
        } else if (arg == "--weapons") {
            options.weapons = true;
        } else if (arg == "--music") {
            options.music = true;
        } else if (arg == "--creator") {
            options.creator = true;
        } else if (arg == "--wav-previews") {
            options.wav_previews = true;
        } else if (arg == "--theater") {
            const std::string* code = value();
            if (!code)
                return fail("--theater needs a code or all");
            auto theater = parse_theater(*code);
            if (!theater)
                return std::unexpected(std::move(theater).error());
            options.theater = std::move(*theater);
        } else if (arg == "--include") {
            const std::string* pattern = value();
            if (!pattern)
                return fail("--include needs a glob");
            options.include.push_back(*pattern);
        } else if (arg == "--exclude-archive") {
            const std::string* pattern = value();
            if (!pattern)
                return fail("--exclude-archive needs a source-relative glob");
            options.exclude_archive.push_back(*pattern);
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--dry-run") {
            options.dry_run = true;
        } else if (arg == "--overwrite") {
            options.overwrite = true;
        } else if (arg == "--max-entry-mib") {
            const std::string* number = value();
            if (!number)
                return fail("--max-entry-mib needs a number");
            auto mib = parse_u64(*number);
            if (!mib)
                return std::unexpected(std::move(mib).error());
            if (*mib < 1 || *mib > 1024)
                return fail("entry limit must be 1..1024 MiB");
            options.max_entry_bytes = *mib * records::kMiB;
        } else {
            return fail("Unknown argument: " + arg);
        }
    }
    if (options.source.empty())
        return fail("--source is required; use --help");
    if (options.wav_previews && !options.music)
        return fail("--wav-previews requires --music");
    return parsed;
}

int extract_parse_args(std::span<const std::string> args, Console& console) {
    auto parsed = parse_extract_args(args);
    if (!parsed) {
        console.err << "Error: " << records::render_error(parsed.error()) << "\n";
        return 1;
    }
    if (parsed->help) {
        console.out << kUsage;
        console.out.flush();
        return 0;
    }
    auto complete = driver::run_extraction(parsed->options, console);
    console.out.flush();
    if (!complete) {
        console.err << "Error: " << records::render_error(complete.error()) << "\n";
        return 1;
    }
    return *complete ? 0 : 1;
}

} // namespace kerv_extract::args
