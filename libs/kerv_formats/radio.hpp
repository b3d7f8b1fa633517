#pragma once
// Radio texts: the words spoken in each radio speech sample. The samples are archive resources
// named after a speech key ("^NUM00.5K"); their texts live in the ".data" section of the retail
// executable, reached through a fixed table of (text address, key address) pairs. The reader
// checks that every pair still names the key it is expected to name.

#include "kerv_formats/resource.hpp"
#include "kerv_formats/ui/fingerprint.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace kerv_formats::radio {

// A speech key and the address of its pair as laid out in the build "1.02F".
struct RadioSpeechEntry {
    std::string_view key;
    std::uint32_t address = 0;
};

inline constexpr std::size_t kRadioSpeechEntries = 299;
// The largest executable accepted (16 MiB).
inline constexpr std::uint64_t kMaxRadioImageBytes = 16u * 1024u * 1024u;
// The executable's image base, which the section addresses are relative to.
inline constexpr std::uint64_t kRadioImageBase = 0x400000;
// A text has at most 127 characters; its terminator lies within this many bytes.
inline constexpr std::size_t kMaxRadioTextBytes = 128;
inline constexpr std::string_view kRadioKeyPrefix = "KERV_RADIO_";

// The 299 speech keys with their pair addresses, in the fixed reading order.
const std::array<RadioSpeechEntry, kRadioSpeechEntries>& radio_speech_table();

// "KERV_RADIO_" + speech key -> text (1 to 127 printable ASCII characters), ordered by key bytes.
using RadioTexts = std::map<std::string, std::string>;

// The radio texts of an executable laid out as `build` says.
FormatResult<RadioTexts> read_radio(const ui::fingerprint::ReviewedBuild& build,
                                    Resource executable);
// Identifies the executable among `builds` (the reviewed builds unless a test passes its own)
// and reads its radio texts.
FormatResult<RadioTexts> read_reviewed_radio(
    Resource executable,
    std::span<const ui::fingerprint::ReviewedBuild> builds = ui::fingerprint::reviewed_builds());

// The zero-ended text at `text_address` inside the data section `data` loaded at
// `data_address`; the view borrows from `data`.
FormatResult<std::string_view> resolve_radio_text(Resource data, std::uint64_t data_address,
                                                  std::uint64_t text_address);

// Whether an archive resource name is that of a radio speech sample: "^" or "#", then 1 to 7
// letters, digits, "-" or "_", then ".5K" (exact bytes).
bool is_speech_resource_name(std::string_view name);

} // namespace kerv_formats::radio
