#pragma once
// Retail music scores: the CODE section of a data module holding a small byte program that
// chains short sound tracks with random choices, chances and jumps. The program is never run
// here: every instruction reachable from offset 0 is decoded and checked before play, so that
// the mixer can step it by offset without checks of its own.

#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace kerv_formats::music {

inline constexpr std::uint64_t kMaxScoreBytes = 65536;
inline constexpr std::size_t kMaxScoreInstructions = 4096;
inline constexpr std::uint8_t kMaxScoreTrack = 248;

// Plays track `track` (1 to 248); track 0 plays nothing.
struct Track {
    std::uint8_t track = 0;
    bool operator==(const Track&) const = default;
};
// Sets the playback's mark flag.
struct MarkFlag {
    bool operator==(const MarkFlag&) const = default;
};
// With `chance` percent (0 to 100) continues at `target`, else after the instruction.
struct ChanceJump {
    std::uint8_t chance = 0;
    std::uint32_t target = 0;
    bool operator==(const ChanceJump&) const = default;
};
// With `chance` percent plays `track`, then continues after the instruction.
struct ChanceTrack {
    std::uint8_t chance = 0;
    std::uint8_t track = 0;
    bool operator==(const ChanceTrack&) const = default;
};
// Ends the score.
struct Stop {
    bool operator==(const Stop&) const = default;
};
// Plays one of `tracks`, picked at random.
struct Choice {
    std::vector<std::uint8_t> tracks;
    bool operator==(const Choice&) const = default;
};
// Continues at `target`.
struct Jump {
    std::uint32_t target = 0;
    bool operator==(const Jump&) const = default;
};
// Names the score's sound files; `name` as written (1 to 31 letters or digits).
struct Prefix {
    std::string name;
    bool operator==(const Prefix&) const = default;
};

using ScoreOp = std::variant<Track, MarkFlag, ChanceJump, ChanceTrack, Stop, Choice, Jump, Prefix>;

struct ScoreInstruction {
    ScoreOp op;
    // The offset of the byte after the instruction.
    std::uint32_t next = 0;
    bool operator==(const ScoreInstruction&) const = default;
};

struct MusicScore {
    // The first prefix met, upper-cased.
    std::string prefix;
    // Every reachable instruction by its offset in CODE.
    std::map<std::uint32_t, ScoreInstruction> instructions;
    // Every track 1 to 248 that an instruction names.
    std::set<std::uint8_t> tracks;
    // CODE bytes that no reachable instruction occupies.
    std::uint64_t unused_bytes = 0;
};

// Decodes and checks every instruction reachable from offset 0 of a score's CODE bytes.
FormatResult<MusicScore> read_music_score(Resource code);

// Validates a score module and reads the score in its CODE section.
FormatResult<MusicScore> load_music_score(Resource resource);

// The sound file of a track: the prefix, the track in three digits and ".11K" (TRK007.11K).
std::string sample_file_name(const MusicScore& score, std::uint8_t track);

} // namespace kerv_formats::music
