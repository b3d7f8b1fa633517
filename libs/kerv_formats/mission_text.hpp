#pragma once
// The retail mission text syntax shared by the readers of missions, map layouts, airport scenes
// and quick-mission templates (the "textFormat" header, white space, object fields and the
// value syntaxes of retail integers, integer triples, resource names and object names), and the
// numbered prose sections of mission texts (.MT).
//
// Retail text is decoded from the code page into UTF-8 before any of these rules apply. "White
// space" means a character with the Unicode White_Space property; lengths are UTF-8 byte
// lengths. The value routines prefix each message with the caller's context text, usually the
// mission name, a colon and a line number ("MISSION.M:12: integer outside i32").

#include "kerv_codec/text.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_formats::mission_text {

// ---------------------------------------------------------------------------------------------
// "textFormat" texts.

inline constexpr std::size_t kMaxMissionBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxMissionLineBytes = 4096;
inline constexpr std::size_t kMaxObjectFields = 128;
inline constexpr std::size_t kMaxCommentChars = 255;
inline constexpr std::size_t kMaxResourceNameBytes = 64;
inline constexpr std::size_t kMaxObjectNameBytes = 255;

// One "key value" line of an object record.
struct ObjectField {
    std::string key;
    std::string value;

    bool operator==(const ObjectField&) const = default;
};

using IntegerTriple = std::array<std::int32_t, 3>;

// Whether the UTF-8 text begins with a white-space character.
bool starts_with_white_space(std::string_view text);
// The UTF-8 text without white space at either end.
using kerv_codec::text::trim_white_space;
// The non-empty words of the UTF-8 text between runs of white space.
std::vector<std::string_view> split_white_space(std::string_view text);

// A field line "key value": the key runs to the first white-space character of the trimmed
// line and the value is the rest after it, trimmed (empty when nothing follows). None when the
// line holds no white space.
std::optional<std::pair<std::string_view, std::string_view>>
split_field_line(std::string_view trimmed_line);

// The comment of a trimmed line that begins with ";": the leading run of ";" removed, then "-"
// stripped from both ends and white space trimmed; its first 255 characters. None when
// nothing remains (the current comment then stays as it was).
std::optional<std::string> comment_of_line(std::string_view trimmed_line);

// The bytes decoded from the code page; the text must begin with "textFormat" (anything may
// follow on that line), else "expected textFormat mission". The caller checks the size limit.
FormatResult<std::string> decode_text_format(Resource bytes);

// Cuts text into lines after every line feed, removing the line feed and one carriage return
// before it. A line feed at the very end makes no extra empty line.
class TextLines {
public:
    explicit TextLines(std::string_view text) : rest_(text) {
        if (rest_.ends_with('\n'))
            rest_.remove_suffix(1);
    }

    std::optional<std::string_view> next() {
        if (done_)
            return std::nullopt;
        const std::size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        if (end == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        return line;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

// The context text of a line: "<mission name>:<line>".
std::string line_context(std::string_view mission_name, std::uint64_t line);

// ASCII letters upper-cased; the result must be 1 to 64 bytes of A-Z, 0-9, "$", ".", "_" and
// "~", else "<context>: invalid resource name". No trimming.
FormatResult<std::string> canonical_resource_name(std::string_view text, std::string_view context);

// A decimal signed 32-bit integer: an optional "+" or "-", then one or more digits, within the
// signed 32-bit range; none otherwise.
std::optional<std::int32_t> parse_decimal_i32(std::string_view text);

// A signed 32-bit value: "$" and hexadecimal digits (an optional "+" first) for a 32-bit
// pattern ($FFFFFFFF is -1), else decimal with an optional sign. No white space is allowed;
// callers pass trimmed words. Errors: "<context>: invalid 32-bit hexadecimal integer",
// "<context>: integer outside i32".
FormatResult<std::int32_t> parse_retail_integer(std::string_view text, std::string_view context);

// Exactly three retail integers between runs of white space, else the first word's integer
// error or "<context>: expected three integers".
FormatResult<IntegerTriple> parse_integer_triple(std::string_view text, std::string_view context);

// The name trimmed of white space, then of U+0001 characters, at both ends; 1 to 255 bytes
// without control characters (below U+0020 or U+007F to U+009F), else
// "<context>: invalid object name".
FormatResult<std::string> parse_object_name(std::string_view text, std::string_view context);

// The value of the field whose key equals `key` byte for byte.
std::optional<std::string_view> find_object_field(std::span<const ObjectField> fields,
                                                  std::string_view key);

// None when the field is absent, else its value as a retail integer.
FormatResult<std::optional<std::int32_t>> object_field_integer(std::span<const ObjectField> fields,
                                                               std::string_view key,
                                                               std::string_view context);

// ---------------------------------------------------------------------------------------------
// Mission texts (.MT): prose in sections opened by ".section <1 to 16>" lines.

inline constexpr std::size_t kMaxMissionTextBytes = 65536;
inline constexpr std::size_t kMaxMissionTextLineBytes = 1024;
inline constexpr std::uint8_t kMaxMissionTextSection = 16;

// Section number to the section's lines, each exactly as written (line end removed).
using MissionTextSections = std::map<std::uint8_t, std::vector<std::string>>;

FormatResult<MissionTextSections> read_mission_text(Resource bytes);

// The section the debrief prints: 3 after a success, 4 after a failure; none when absent.
std::optional<std::span<const std::string>> debrief_section(const MissionTextSections& sections,
                                                            bool succeeded);

// The picture resource of a HUD panel: the name in ASCII upper case followed by ".PIC".
std::optional<std::string> hud_panel_picture_name(std::optional<std::string_view> panel);

} // namespace kerv_formats::mission_text
