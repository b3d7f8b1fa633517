#pragma once
// The pilot input tape: a line-oriented text of one pilot input record per simulation tick,
// written while flying and read back to fly the same inputs again.

#include "kerv_input/pilot.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kerv_input::recording {

using pilot::PilotInput;

struct TapeError {
    enum class Kind : std::uint8_t { InvalidData, Io };
    Kind kind = Kind::InvalidData;
    std::string message;
    bool operator==(const TapeError&) const = default;
};

// The one format error of the tape: "invalid pilot input tape".
TapeError invalid_tape_error();

inline constexpr std::size_t kMaxTapeLineBytes = 32'768; // with its line feed
inline constexpr std::size_t kMaxTapeBytes = 67'108'864;
inline constexpr std::uint64_t kMaxTapeRecords = 432'000;
inline constexpr std::size_t kMaxTapeCommands = 256;
inline constexpr const char* kTapeHeader = "kerv-pilot 3";

// Reads a whole tape; any bad line refuses the tape (no partial list).
std::expected<std::vector<PilotInput>, TapeError> read_input_tape(std::istream& in);

// The record line of one tick, with its line feed; the format error when the tick or the record
// is out of range or the line would exceed the reader's line limit.
std::expected<std::string, TapeError> format_tape_record(std::uint64_t tick,
                                                         const PilotInput& input);

// Writes one record line; nothing is written when the record is refused.
std::expected<void, TapeError> write_tape_record(std::ostream& out, std::uint64_t tick,
                                                 const PilotInput& input);

bool validate_pilot_input(const PilotInput& input);

} // namespace kerv_input::recording
