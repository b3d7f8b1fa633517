#include "kerv_formats/music.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/module.hpp"

#include <algorithm>
#include <cstdio>

namespace kerv_formats::music {

namespace {

using resource::invalid_data;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::uint8_t kMarkFlag = 0xF9;
constexpr std::uint8_t kChanceJump = 0xFA;
constexpr std::uint8_t kChanceTrack = 0xFB;
constexpr std::uint8_t kStop = 0xFC;
constexpr std::uint8_t kChoice = 0xFD;
constexpr std::uint8_t kJump = 0xFE;
constexpr std::uint8_t kPrefix = 0xFF;
constexpr std::uint64_t kMaxPrefixScan = 32; // the name and its zero byte
constexpr std::uint8_t kMaxChance = 100;

bool is_track(std::uint8_t value) {
    return value >= 1 && value <= kMaxScoreTrack;
}

bool is_prefix_char(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct Decoded {
    ScoreOp op;
    std::uint64_t next = 0;
};

FormatResult<std::uint8_t> byte_at(Resource code, std::uint64_t offset) {
    KERV_TRY(Resource byte, resource_slice(code, offset, 1));
    return byte[0];
}

// Reads the instruction at `o` and checks its operands.
FormatResult<Decoded> decode(Resource code, std::uint64_t o) {
    KERV_TRY(std::uint8_t opcode, byte_at(code, o));
    switch (opcode) {
    case kMarkFlag:
        return Decoded{MarkFlag{}, o + 1};
    case kStop:
        return Decoded{Stop{}, o + 1};
    case kChanceJump: {
        KERV_TRY(std::uint8_t chance, byte_at(code, o + 1));
        KERV_TRY(std::uint32_t target, read_u32_le_at(code, o + 2));
        if (chance > kMaxChance)
            return invalid_data("invalid score chance");
        return Decoded{ChanceJump{chance, target}, o + 6};
    }
    case kChanceTrack: {
        KERV_TRY(Resource operands, resource_slice(code, o + 1, 2));
        if (operands[0] > kMaxChance || !is_track(operands[1]))
            return invalid_data("invalid score chance/track");
        return Decoded{ChanceTrack{operands[0], operands[1]}, o + 3};
    }
    case kChoice: {
        KERV_TRY(std::uint8_t count, byte_at(code, o + 1));
        KERV_TRY(Resource tracks, resource_slice(code, o + 2, count));
        if (count == 0)
            return invalid_data("empty score choice");
        if (!std::all_of(tracks.begin(), tracks.end(), is_track))
            return invalid_data("invalid score track");
        return Decoded{Choice{std::vector<std::uint8_t>(tracks.begin(), tracks.end())},
                       o + 2 + count};
    }
    case kJump: {
        KERV_TRY(std::uint32_t target, read_u32_le_at(code, o + 1));
        return Decoded{Jump{target}, o + 5};
    }
    case kPrefix: {
        const std::uint64_t start = o + 1;
        const std::uint64_t available = start <= code.size() ? code.size() - start : 0;
        const Resource window = code.subspan(std::min<std::uint64_t>(start, code.size()),
                                             std::min(available, kMaxPrefixScan));
        const auto end = std::find(window.begin(), window.end(), std::uint8_t{0});
        if (end == window.end())
            return invalid_data("unterminated score prefix");
        if (end == window.begin() || !std::all_of(window.begin(), end, is_prefix_char))
            return invalid_data("unsafe score prefix");
        const auto length = static_cast<std::uint64_t>(end - window.begin());
        return Decoded{Prefix{std::string(window.begin(), end)}, start + length + 1};
    }
    default:
        return Decoded{Track{opcode}, o + 1};
    }
}

} // namespace

FormatResult<MusicScore> read_music_score(Resource code) {
    if (code.empty() || code.size() > kMaxScoreBytes || code[0] != kPrefix)
        return invalid_data("score requires a bounded CODE section and initial prefix");

    MusicScore score;
    std::vector<bool> occupied(code.size(), false);
    std::uint64_t occupied_count = 0;
    bool has_prefix = false;
    std::vector<std::uint64_t> work{0};
    while (!work.empty()) {
        const std::uint64_t o = work.back();
        work.pop_back();
        if (o < code.size() && score.instructions.contains(static_cast<std::uint32_t>(o)))
            continue;
        if ((o < code.size() && occupied[o]) || score.instructions.size() >= kMaxScoreInstructions)
            return invalid_data("score overlap or instruction limit");

        KERV_TRY(Decoded decoded, decode(code, o));
        if (const auto* prefix = std::get_if<Prefix>(&decoded.op)) {
            std::string name = kerv_codec::text::ascii_upper(prefix->name);
            if (!has_prefix) {
                score.prefix = std::move(name);
                has_prefix = true;
            } else if (name != score.prefix) {
                return invalid_data("multiple score prefixes require review");
            }
        } else if (const auto* track = std::get_if<Track>(&decoded.op)) {
            if (is_track(track->track))
                score.tracks.insert(track->track);
        } else if (const auto* chance = std::get_if<ChanceTrack>(&decoded.op)) {
            score.tracks.insert(chance->track);
        } else if (const auto* choice = std::get_if<Choice>(&decoded.op)) {
            score.tracks.insert(choice->tracks.begin(), choice->tracks.end());
        }

        // Decoding succeeded, so every byte up to `next` lies inside CODE.
        for (std::uint64_t b = o; b < decoded.next; ++b) {
            if (occupied[b])
                return invalid_data("overlapping score operands");
            occupied[b] = true;
            ++occupied_count;
        }

        if (const auto* jump = std::get_if<Jump>(&decoded.op)) {
            work.push_back(jump->target);
        } else if (const auto* chance = std::get_if<ChanceJump>(&decoded.op)) {
            work.push_back(chance->target);
            work.push_back(decoded.next);
        } else if (!std::holds_alternative<Stop>(decoded.op)) {
            work.push_back(decoded.next);
        }
        score.instructions.emplace(
            static_cast<std::uint32_t>(o),
            ScoreInstruction{std::move(decoded.op), static_cast<std::uint32_t>(decoded.next)});
    }
    score.unused_bytes = code.size() - occupied_count;
    return score;
}

FormatResult<MusicScore> load_music_score(Resource resource) {
    KERV_TRY(module::CodeSection section, module::read_data_module(resource));
    return read_music_score(section.bytes);
}

std::string sample_file_name(const MusicScore& score, std::uint8_t track) {
    char number[4];
    std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(track));
    return score.prefix + number + ".11K";
}

} // namespace kerv_formats::music
