#include "kerv_formats/shape.hpp"

#include "kerv_codec/checksum.hpp"
#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/module.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace kerv_formats::shape {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::string_view kTruncated = "resource truncated";

FormatResult<Resource> code_of(Resource module) {
    KERV_TRY(module::CodeSection code, module::read_data_module(module));
    return code.bytes;
}

constexpr std::uint16_t kExtensionMarker = 242;
constexpr std::uint16_t kStreamerMarker = 206;

// ---------------------------------------------------------------------------------------------
// Trampolines: push resume, push routine, return.

constexpr std::uint64_t kTrampolineBytes = 11;

bool looks_like_trampoline(Resource code, std::uint64_t q) {
    return q <= code.size() && code.size() - q >= kTrampolineBytes && code[q] == 0x68 &&
           code[q + 5] == 0x68 && code[q + 10] == 0xC3;
}

std::uint32_t u32_unchecked(Resource code, std::uint64_t at) {
    return static_cast<std::uint32_t>(code[at]) | (static_cast<std::uint32_t>(code[at + 1]) << 8) |
           (static_cast<std::uint32_t>(code[at + 2]) << 16) |
           (static_cast<std::uint32_t>(code[at + 3]) << 24);
}

// The resume position of a trampoline already known to have the trampoline's bytes.
FormatResult<std::uint64_t> trampoline_resume(Resource code, std::uint64_t code_base,
                                              std::uint64_t q) {
    const std::uint64_t resume = u32_unchecked(code, q + 1);
    if (resume < code_base)
        return invalid_data("shape reentry underflow");
    if (resume - code_base >= code.size())
        return invalid_data("shape reentry outside CODE");
    return resume - code_base;
}

// Whether a trampoline sits at `q` and resumes at `expected`, without failing.
bool trampoline_resumes_at(Resource code, std::uint64_t code_base, std::uint64_t q,
                           std::uint64_t expected) {
    if (!looks_like_trampoline(code, q))
        return false;
    auto resume = trampoline_resume(code, code_base, q);
    return resume && *resume == expected;
}

// The first trampoline within 128 bytes from `p`.
FormatResult<std::uint64_t> search_trampoline(Resource code, std::uint64_t code_base,
                                              std::uint64_t p) {
    const std::uint64_t limit = code.size() > 10 ? code.size() - 10 : 0;
    for (std::uint64_t q = p; q < p + 128 && q < limit; ++q) {
        if (looks_like_trampoline(code, q))
            return trampoline_resume(code, code_base, q);
    }
    return invalid_data("unsupported shape native reentry");
}

bool bytes_at(Resource code, std::uint64_t at, std::initializer_list<std::uint8_t> pattern) {
    if (at > code.size() || code.size() - at < pattern.size())
        return false;
    return std::equal(pattern.begin(), pattern.end(),
                      code.begin() + static_cast<std::ptrdiff_t>(at));
}

// ---------------------------------------------------------------------------------------------
// UTF-8 with each maximal invalid subsequence replaced by U+FFFD.

void append_lossy_utf8(std::string& out, const std::uint8_t* p, std::size_t n) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        std::size_t need = 0;
        std::uint8_t lo = 0x80;
        std::uint8_t hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b == 0xE0) {
            need = 2;
            lo = 0xA0;
        } else if (b == 0xED) {
            need = 2;
            hi = 0x9F;
        } else if (b >= 0xE1 && b <= 0xEF) {
            need = 2;
        } else if (b == 0xF0) {
            need = 3;
            lo = 0x90;
        } else if (b == 0xF4) {
            need = 3;
            hi = 0x8F;
        } else if (b >= 0xF1 && b <= 0xF3) {
            need = 3;
        } else {
            out.append(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t got = 0;
        while (got < need && j < n) {
            const std::uint8_t c = p[j];
            const std::uint8_t l = got == 0 ? lo : 0x80;
            const std::uint8_t h = got == 0 ? hi : 0xBF;
            if (c < l || c > h)
                break;
            ++j;
            ++got;
        }
        if (got == need)
            out.append(reinterpret_cast<const char*>(p + i), j - i);
        else
            out.append(kReplacement);
        i = j;
    }
}

// ---------------------------------------------------------------------------------------------
// Run state containers.

// The key that keeps a polygon or billboard record from being emitted twice under one frame;
// floats compared by their bits.
struct EmitKey {
    std::uint64_t position = 0;
    std::array<std::uint32_t, 3> point{};
    std::uint32_t angle = 0;
    std::uint8_t mode = 0;
    bool operator==(const EmitKey&) const = default;
};

// Open-addressing set of emit keys: membership only, never iterated.
class EmittedSet {
public:
    // True when the key was not there before.
    bool insert(const EmitKey& key) {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (!slot.used) {
                slot.used = true;
                slot.key = key;
                ++count_;
                return true;
            }
            if (slot.key == key)
                return false;
        }
    }

private:
    struct Slot {
        EmitKey key;
        bool used = false;
    };

    static std::size_t hash(const EmitKey& key) {
        std::uint64_t h = key.position * 0x9E3779B97F4A7C15ull;
        for (std::uint32_t v : key.point)
            h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ key.angle) * 0x94D049BB133111EBull;
        h = (h ^ key.mode) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 4, Slot{});
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.used)
                insert(slot.key);
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// Vertex slots by slot number. Slot numbers stay below 16384 when written (slot words are
// 16-bit); lookups of larger numbers simply find nothing.
class VertexSlots {
public:
    void set(std::uint64_t slot, const ShapePoint& point) {
        if (slot >= points_.size()) {
            std::size_t size = std::max<std::size_t>(points_.size() * 2, 256);
            while (size <= slot)
                size *= 2;
            points_.resize(size);
            defined_.resize(size, 0);
        }
        points_[slot] = point;
        defined_[slot] = 1;
    }
    const ShapePoint* get(std::uint64_t slot) const {
        if (slot >= points_.size() || defined_[slot] == 0)
            return nullptr;
        return &points_[slot];
    }

private:
    std::vector<ShapePoint> points_;
    std::vector<std::uint8_t> defined_;
};

std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// ---------------------------------------------------------------------------------------------
// The interpreter.

constexpr float kTurnPerBinaryAngle = 6.2831855f * (1.0f / 65536.0f);

class Run {
public:
    Run(Resource code, std::uint64_t base, const ShapeOverrides& overrides, bool scenery,
        bool reference, ShapeChannels& channels, std::optional<std::uint64_t> sprite_digest)
        : code_(code), size_(code.size()), base_(base), overrides_(overrides), scenery_(scenery),
          reference_(reference), channels_(channels), sprite_digest_(sprite_digest) {
        frames_.resize(kMaxShapeCallDepth + 1);
    }

    FormatResult<ShapeGeometry> execute() {
        if (!loop())
            return std::unexpected(std::move(error_));
        return std::move(output_);
    }

private:
    struct Frame {
        bool scope_open = false;
        std::uint64_t scope_end = 0;
        std::uint64_t return_position = 0;
        bool saved = false;
        std::string texture;
        float ox = 0, oy = 0, oz = 0, rotation = 0;
    };

    struct PendingSprite {
        float size = 0;
        std::array<ShapeUv, 4> uv{};
        std::uint64_t uv_record = 0;
        std::uint64_t billboard_record = 0;
    };

    // -- failure and bounded reads ------------------------------------------------------------

    bool fail(std::string_view message) {
        error_ = resource::make_format_error(ErrorKind::InvalidData, message);
        return false;
    }
    bool fail(FormatError error) {
        error_ = std::move(error);
        return false;
    }
    bool have(std::uint64_t at, std::uint64_t count) const {
        return at <= size_ && size_ - at >= count;
    }
    bool u8(std::uint64_t at, std::uint8_t& out) {
        if (!have(at, 1))
            return fail(kTruncated);
        out = code_[at];
        return true;
    }
    bool u16(std::uint64_t at, std::uint16_t& out) {
        if (!have(at, 2))
            return fail(kTruncated);
        out = static_cast<std::uint16_t>(code_[at] | (code_[at + 1] << 8));
        return true;
    }
    bool i16(std::uint64_t at, std::int16_t& out) {
        std::uint16_t value = 0;
        if (!u16(at, value))
            return false;
        out = static_cast<std::int16_t>(value);
        return true;
    }
    bool u32(std::uint64_t at, std::uint32_t& out) {
        if (!have(at, 4))
            return fail(kTruncated);
        out = u32_unchecked(code_, at);
        return true;
    }
    // A jump target relative to `end`; it must lie inside CODE.
    bool target(std::uint64_t end, std::int64_t rel, std::uint64_t& out) {
        const std::int64_t t = static_cast<std::int64_t>(end) + rel;
        if (t < 0 || static_cast<std::uint64_t>(t) >= size_)
            return fail("shape branch out of range");
        out = static_cast<std::uint64_t>(t);
        return true;
    }
    // The target of the 16-bit relative branch of the 4-byte record at p.
    bool branch_target(std::uint64_t p, std::uint64_t& out) {
        std::int16_t rel = 0;
        return i16(p + 2, rel) && target(p + 4, rel, out);
    }
    // A 4-byte conditional branch: to its target when taken, else to the next record.
    bool branch_if(std::uint64_t p, bool taken) {
        if (!taken) {
            position_ = p + 4;
            return true;
        }
        return branch_target(p, position_);
    }
    std::int32_t override_value(std::uint64_t key) const {
        auto it = overrides_.find(key);
        return it == overrides_.end() ? 0 : it->second;
    }

    // -- frame -------------------------------------------------------------------------------

    void set_rotation(float rotation) {
        rotation_ = rotation;
        if (rotation_ != 0.0f) {
            cos_ = std::cos(rotation_);
            sin_ = std::sin(rotation_);
        }
    }
    ShapePoint transform(float x, float y, float z) const {
        if (rotation_ == 0.0f)
            return {x + ox_, y + oy_, z + oz_};
        return {x * cos_ + y * sin_ + ox_, y * cos_ - x * sin_ + oy_, z + oz_};
    }

    // -- main loop ---------------------------------------------------------------------------

    bool loop() {
        for (;;) {
            if (count_ >= kMaxShapeRecords)
                return fail("shape instruction bound or no geometry");
            if (depth_ > kMaxShapeCallDepth)
                return fail("shape call depth exceeded");
            if (position_ >= size_)
                return fail(kTruncated);
            ++count_;
            bool finished = false;
            if (!step(finished))
                return false;
            if (finished) {
                if (output_.polygons.empty() && output_.billboards.empty())
                    return fail("shape instruction bound or no geometry");
                return true;
            }
        }
    }

    bool unsupported(std::uint8_t opcode) {
        char text[64];
        std::snprintf(text, sizeof text, "unsupported SH opcode %02x at %llx",
                      static_cast<unsigned>(opcode),
                      static_cast<unsigned long long>(position_ + base_));
        return fail(std::string_view(text));
    }

    // One record at position_.
    bool step(bool& finished) {
        const std::uint64_t p = position_;
        const std::uint8_t opcode = code_[p];
        switch (opcode) {
        case 0x00:
            return do_return(finished);
        case 0x12: {
            std::uint64_t t = 0;
            if (!branch_target(p, t))
                return false;
            push(p + 4, false);
            position_ = t;
            return true;
        }
        case 0x1E:
            if (scope_open_ && scope_end_ > p) {
                position_ = p + 1;
                return true;
            }
            return do_return(finished);
        case 0x38: {
            std::int16_t rel = 0;
            std::uint64_t t = 0;
            if (!i16(p + 1, rel) || !target(p + 3, rel, t))
                return false;
            if (t <= p)
                return fail("invalid shape scope");
            if (scope_open_) {
                scope_end_ = std::max(scope_end_, t);
            } else {
                scope_open_ = true;
                scope_end_ = t;
            }
            position_ = p + 3;
            return true;
        }
        case 0x40: {
            std::uint16_t n = 0;
            if (!u16(p + 2, n))
                return false;
            position_ = p + 4 + 2 * std::uint64_t{n};
            return true;
        }
        case 0x42:
            return source_note(p);
        case 0x44: {
            std::uint16_t n = 0;
            if (!u16(p + 6, n))
                return false;
            position_ = p + 8 + 2 * std::uint64_t{n};
            return true;
        }
        case 0x48:
            return branch_if(p, scenery_);
        case 0x7A:
            return vertex(p);
        case 0x82:
            return vertex_list(p);
        case 0xAC:
            return branch_if(p, !reference_ && !overrides_.empty() &&
                                    override_value(kDestroyedFormKey) != 0);
        case 0xBC:
            return primitive(p);
        case 0xC4:
            return transformed_call(p);
        case 0xCA: {
            std::uint16_t value = 0;
            if (!u16(p + 2, value))
                return false;
            mode_ = value == 0 ? 1 : value == 2 ? 2 : 0;
            position_ = p + 4;
            return true;
        }
        case 0xE0: {
            std::uint16_t index = 0;
            if (!u16(p + 2, index))
                return false;
            texture_.clear();
            if (scenery_ && !reference_) {
                char text[24];
                std::snprintf(text, sizeof text, "@indexed:%u", static_cast<unsigned>(index));
                texture_.assign(text);
            }
            position_ = p + 4;
            return true;
        }
        case 0xE2:
            return texture_name(p);
        case 0xE4:
            return uv_set(p);
        case 0xEA:
            return billboard(p);
        case 0xEB: {
            if (!reference_)
                return unsupported(opcode);
            auto next = resolve_loaded_count_envelope(code_, base_, p,
                                                      std::numeric_limits<std::int32_t>::max());
            if (!next)
                return fail(std::move(next).error());
            position_ = *next;
            return true;
        }
        case 0xF0:
            return native(p);
        case 0xF6: {
            std::uint16_t key = 0;
            std::uint8_t value = 0;
            if (!u16(p + 1, key) || !u8(p + 3, value))
                return false;
            if (state_bytes_.empty())
                state_bytes_.assign(65536, -1);
            state_bytes_[key] = value;
            position_ = p + 7;
            return true;
        }
        case 0xFC:
            return polygon(p);
        case 0xFF: {
            std::uint8_t second = 0;
            if (!u8(p + 1, second))
                return false;
            if (second != 0xFF)
                return unsupported(opcode);
            position_ = p + 14;
            return true;
        }
        default:
            break;
        }
        const std::uint8_t size = skipped_size(opcode);
        if (size == 0)
            return unsupported(opcode);
        position_ = p + size;
        return true;
    }

    // Sizes of the records that are recognised and skipped whole; 0 for anything else.
    static std::uint8_t skipped_size(std::uint8_t opcode) {
        switch (opcode) {
        case 0x46:
        case 0x4E:
        case 0xB2:
        case 0xEE:
            return 2;
        case 0x05:
        case 0x14:
        case 0x18:
        case 0x4A:
        case 0x4D:
        case 0xB8:
        case 0xD0:
        case 0xDA:
        case 0xF2:
            return 4;
        case 0xA6:
            return 6;
        case 0x2E:
        case 0x50:
        case 0x68:
        case 0xC8:
            return 8;
        case 0x08:
        case 0x0C:
        case 0x0E:
        case 0x10:
        case 0x66:
        case 0x6C:
        case 0x76:
        case 0xE6:
            return 10;
        case 0x78:
            return 12;
        case 0x06:
            return 14;
        case 0xCE:
            return 40;
        default:
            return 0;
        }
    }

    // -- calls -------------------------------------------------------------------------------

    void push(std::uint64_t return_position, bool saved) {
        Frame& frame = frames_[depth_++];
        frame.scope_open = scope_open_;
        frame.scope_end = scope_end_;
        frame.return_position = return_position;
        frame.saved = saved;
        if (saved) {
            frame.texture = texture_;
            frame.ox = ox_;
            frame.oy = oy_;
            frame.oz = oz_;
            frame.rotation = rotation_;
        }
        scope_open_ = false;
        scope_end_ = 0;
    }

    bool do_return(bool& finished) {
        if (depth_ == 0) {
            finished = true;
            return true;
        }
        Frame& frame = frames_[--depth_];
        scope_open_ = frame.scope_open;
        scope_end_ = frame.scope_end;
        position_ = frame.return_position;
        if (frame.saved) {
            texture_ = frame.texture;
            ox_ = frame.ox;
            oy_ = frame.oy;
            oz_ = frame.oz;
            set_rotation(frame.rotation);
        }
        return true;
    }

    bool transformed_call(std::uint64_t p) {
        std::int16_t dx = 0, dz = 0, dy = 0, rel = 0;
        std::uint64_t t = 0;
        if (!i16(p + 2, dx) || !i16(p + 4, dz) || !i16(p + 6, dy) || !i16(p + 14, rel) ||
            !target(p + 16, rel, t))
            return false;
        push(p + 16, true);
        const float fx = dx, fy = dy, fz = dz;
        if (rotation_ == 0.0f) {
            ox_ += fx;
            oy_ += fy;
        } else {
            ox_ += fx * cos_ + fy * sin_;
            oy_ += fy * cos_ - fx * sin_;
        }
        oz_ += fz;
        if (pending_rotation_ && pending_rotation_target_ == p)
            set_rotation(pending_rotation_angle_ + rotation_);
        pending_rotation_ = false;
        position_ = t;
        return true;
    }

    // -- simple records ----------------------------------------------------------------------

    // A note's text runs from two bytes past its opcode to a zero byte. Each stretch of text
    // scanned is remembered by its zero byte with the lowest start scanned, so notes met again
    // (in a loop, or starting inside text already scanned) cost no further scan and a run
    // scans each byte of CODE at most once.
    bool source_note(std::uint64_t p) {
        const std::uint64_t from = std::min<std::uint64_t>(p + 2, size_);
        const auto known = note_ends_.lower_bound(from);
        if (known != note_ends_.end() && known->second <= from) {
            position_ = known->first + 1;
            return true;
        }
        const std::uint64_t scan_end = known == note_ends_.end() ? size_ : known->second;
        const void* zero = std::memchr(code_.data() + from, 0, scan_end - from);
        if (zero != nullptr) {
            const auto at =
                static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - code_.data());
            note_ends_.emplace(at, from);
            position_ = at + 1;
            return true;
        }
        if (known == note_ends_.end())
            return fail("unterminated source string");
        known->second = from;
        position_ = known->first + 1;
        return true;
    }

    bool vertex(std::uint64_t p) {
        std::int16_t x = 0, y = 0, z = 0;
        std::uint16_t word = 0;
        if (!i16(p + 2, x) || !i16(p + 4, y) || !i16(p + 6, z) || !u16(p + 8, word))
            return false;
        if (word % 8 == 0)
            slots_.set(word / 8, transform(x, y, z));
        position_ = p + 10;
        return true;
    }

    bool vertex_list(std::uint64_t p) {
        std::uint16_t n = 0, first = 0;
        if (!u16(p + 2, n) || !u16(p + 4, first))
            return false;
        if (n > 8192 || first % 8 != 0)
            return fail("invalid vertex slots");
        std::uint64_t at = p + 6;
        for (std::uint16_t k = 0; k < n; ++k, at += 6) {
            std::int16_t x = 0, y = 0, z = 0;
            if (!i16(at, x) || !i16(at + 2, y) || !i16(at + 4, z))
                return false;
            slots_.set(first / 8 + std::uint64_t{k}, transform(x, y, z));
        }
        position_ = at;
        return true;
    }

    bool primitive(std::uint64_t p) {
        std::uint8_t colour = 0, sub_code = 0;
        if (!u8(p + 1, colour) || !u8(p + 2, sub_code))
            return false;
        std::uint64_t size = 0;
        switch (sub_code) {
        case 0x08:
        case 0x72:
            size = 6;
            break;
        case 0x3A:
        case 0x96:
            size = 8;
            break;
        case 0x68:
            size = 10;
            break;
        default:
            return fail("unsupported shape primitive");
        }
        if (scenery_ && sub_code == 0x96) {
            std::uint16_t word = 0;
            if (!u16(p + 2, word))
                return false;
            if (word == 0x0096 && !line(p, colour))
                return false;
        }
        position_ = p + size;
        return true;
    }

    bool line(std::uint64_t p, std::uint8_t colour) {
        std::uint16_t from = 0, to = 0;
        if (!u16(p + 4, from) || !u16(p + 6, to))
            return false;
        const ShapePoint* a = nullptr;
        const ShapePoint* b = nullptr;
        for (auto [word, point] : {std::pair{from, &a}, std::pair{to, &b}}) {
            if (word % 8 != 0)
                return fail("unaligned shape line slot");
            *point = slots_.get(word / 8);
            if (*point == nullptr)
                return fail("missing shape line slot");
        }
        output_.lines.push_back(ShapeLine{*a, *b, colour, mode_});
        return true;
    }

    bool texture_name(std::uint64_t p) {
        if (!have(p + 2, 14))
            return fail(kTruncated);
        const std::uint8_t* field = code_.data() + p + 2;
        const void* zero = std::memchr(field, 0, 14);
        const std::size_t length =
            zero == nullptr
                ? 14
                : static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - field);
        texture_.clear();
        append_lossy_utf8(texture_, field, length);
        for (char& c : texture_)
            c = kerv_codec::text::ascii_upper(c);
        position_ = p + 16;
        return true;
    }

    bool uv_set(std::uint64_t p) {
        std::int16_t count = 0;
        if (!i16(p + 2, count))
            return false;
        uv_valid_ = false;
        if (count == 4) {
            for (std::size_t k = 0; k < 4; ++k) {
                std::uint16_t u = 0, v = 0;
                if (!u16(p + 4 + 4 * k, u) || !u16(p + 6 + 4 * k, v))
                    return false;
                uv_[k] = {static_cast<float>(u), static_cast<float>(v)};
            }
            uv_valid_ = true;
        }
        if (sprite_ && sprite_->uv_record == p) {
            uv_ = sprite_->uv;
            uv_valid_ = true;
        }
        position_ = p + 20;
        return true;
    }

    bool billboard(std::uint64_t p) {
        std::uint16_t centre_word = 0;
        std::int16_t size_value = 0, height = 0;
        if (!u16(p + 2, centre_word) || !i16(p + 4, size_value) || !i16(p + 6, height))
            return false;
        float size = size_value;
        if (sprite_ && sprite_->billboard_record == p)
            size = sprite_->size;
        if (centre_word % 8 != 0 || !(size > 0.0f) || height < 1)
            return fail("invalid shape billboard");
        const ShapePoint* centre = slots_.get(centre_word / 8);
        if (centre == nullptr)
            return fail("unresolved shape billboard centre");
        const EmitKey key{
            p, {bits((*centre)[0]), bits((*centre)[1]), bits((*centre)[2])}, bits(0.0f), mode_};
        if (emitted_.insert(key)) {
            ShapeBillboard& b = output_.billboards.emplace_back();
            b.texture = texture_;
            b.size = size;
            b.height = height;
            b.address = base_ + p;
            b.has_uv = uv_valid_;
            b.uv = uv_;
            b.centre = *centre;
            b.mode = mode_;
        }
        position_ = p + 8;
        return true;
    }

    bool polygon(std::uint64_t p) {
        std::uint8_t flags_a = 0, flags_b = 0, colour = 0;
        if (!u8(p + 1, flags_a) || !u8(p + 2, flags_b) || !u8(p + 3, colour))
            return false;
        const bool has_normal = (flags_a & kPolygonNormal) != 0;
        std::int16_t nx = 0, ny = 0, nz = 0;
        std::uint64_t at = p + 5;
        if (has_normal) {
            if (!i16(p + 5, nx) || !i16(p + 7, ny) || !i16(p + 9, nz))
                return false;
            at = (flags_b & 0x02) != 0 ? p + 14 : p + 17;
        }
        std::uint8_t count = 0;
        if (!u8(at, count))
            return false;
        ++at;
        if (count < 3 || count > 64)
            return fail("invalid polygon count");
        std::array<std::uint16_t, 64> indices{};
        const bool wide = (flags_b & 0x04) != 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (wide) {
                if (!u16(at, indices[k]))
                    return false;
                at += 2;
            } else {
                std::uint8_t index = 0;
                if (!u8(at, index))
                    return false;
                indices[k] = index;
                at += 1;
            }
        }
        const bool textured = (flags_a & kPolygonTextured) != 0;
        std::array<ShapeUv, 64> uvs{};
        if (textured) {
            const bool small = (flags_b & 0x01) != 0;
            for (std::size_t k = 0; k < count; ++k) {
                if (small) {
                    std::uint8_t u = 0, v = 0;
                    if (!u8(at, u) || !u8(at + 1, v))
                        return false;
                    uvs[k] = {static_cast<float>(u), static_cast<float>(v)};
                    at += 2;
                } else {
                    std::uint16_t u = 0, v = 0;
                    if (!u16(at, u) || !u16(at + 2, v))
                        return false;
                    uvs[k] = {static_cast<float>(u), static_cast<float>(v)};
                    at += 4;
                }
            }
        }
        std::array<const ShapePoint*, 64> points{};
        for (std::size_t k = 0; k < count; ++k) {
            points[k] = slots_.get(indices[k]);
            if (points[k] == nullptr)
                return fail("unresolved shape vertex");
        }
        position_ = at;

        const EmitKey key{p, {bits(ox_), bits(oy_), bits(oz_)}, bits(rotation_), mode_};
        if (!emitted_.insert(key) || (textured && texture_.empty()))
            return true;

        ShapePolygon& polygon = output_.polygons.emplace_back();
        polygon.positions.reserve(count);
        polygon.colours.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            polygon.positions.push_back(*points[k]);
            std::uint8_t vertex_colour = colour;
            if (flags_a == kPolygonVertexColours && !state_bytes_.empty() &&
                state_bytes_[indices[k]] >= 0)
                vertex_colour = static_cast<std::uint8_t>(state_bytes_[indices[k]]);
            polygon.colours.push_back(vertex_colour);
        }
        if (textured)
            polygon.uvs.assign(uvs.begin(), uvs.begin() + count);
        polygon.texture = texture_;
        polygon.has_normal = has_normal;
        if (has_normal) {
            const float fx = nx, fy = ny, fz = nz;
            if (rotation_ == 0.0f)
                polygon.normal = {fx, fy, fz};
            else
                polygon.normal = {fx * cos_ + fy * sin_, fy * cos_ - fx * sin_, fz};
        }
        polygon.address = base_ + p;
        polygon.mode = mode_;
        polygon.flags = flags_a;
        return true;
    }

    // -- native records ----------------------------------------------------------------------

    bool resume_at(FormatResult<std::uint64_t> next) {
        if (!next)
            return fail(std::move(next).error());
        position_ = *next;
        return true;
    }

    bool native(std::uint64_t p) {
        // Loaded-count call: load the store count, test it and enter the envelope that follows.
        if (!reference_ && bytes_at(code_, p + 2, {0x8B, 0x0D}) && bytes_at(code_, p + 8, {0xBA}) &&
            have(p + 9, 4) && u32_unchecked(code_, p + 9) < 256 &&
            bytes_at(code_, p + 13, {0x0B, 0xC9, 0x74, 0x0D}) &&
            trampoline_resumes_at(code_, base_, p + 17, p + 28) && p + 28 <= size_) {
            const std::uint64_t key = 0xFFFF0000u | u32_unchecked(code_, p + 9);
            output_.consulted_keys.insert(key);
            return resume_at(
                resolve_loaded_count_envelope(code_, base_, p + 28, override_value(key)));
        }

        const std::uint32_t selector =
            reference_ ? 0 : static_cast<std::uint32_t>(override_value(kSpriteSelectorKey));
        if (sprite_digest_ && have(p + 2, kSpriteRoutineBytes) &&
            sprite_routine_fingerprint(std::span<const std::uint8_t, kSpriteRoutineBytes>(
                code_.data() + p + 2, kSpriteRoutineBytes)) == *sprite_digest_)
            return sprite_frame(p, selector);
        if (has_sprite_structure(p))
            return fail("unreviewed sprite frame envelope");

        if (p + 11 <= size_ && bytes_at(code_, p + 2, {0x80, 0x3D}) &&
            bytes_at(code_, p + 8, {0x00, 0x74}) && p + 24 <= size_) {
            std::uint64_t n = 0;
            if (bytes_at(code_, p + 22, {0x00, 0x00}))
                n = 2;
            else if (bytes_at(code_, p + 22, {0x48, 0x00}))
                n = 4;
            if (n != 0)
                return low_memory(p, n);
        }

        if (p + 19 <= size_ && bytes_at(code_, p + 2, {0xE8, 0, 0, 0, 0, 0x5B, 0x81, 0xC3}) &&
            bytes_at(code_, p + 14, {0xB9}) && have(p + 15, 4) &&
            u32_unchecked(code_, p + 15) < 256 &&
            trampoline_resumes_at(code_, base_, p + 19, p + 30))
            return hardpoint_angle(p);

        if (p + 27 <= size_ && bytes_at(code_, p + 2, {0xE8, 0, 0, 0, 0, 0x5B, 0x81, 0xC3}) &&
            bytes_at(code_, p + 14, {0xA1}) && bytes_at(code_, p + 19, {0x66, 0xC1, 0xE0}) &&
            code_[p + 22] >= 1 && code_[p + 22] <= 15 &&
            bytes_at(code_, p + 23, {0x66, 0x89, 0x43, 0x06}))
            return rotating_antenna(p);

        return state_guards(p);
    }

    // The layout of the sprite frame routine: its two trampolines back into the program and the
    // vertex, UV and billboard records of the sprite after it.
    bool has_sprite_structure(std::uint64_t p) const {
        return have(p, 250) && trampoline_resumes_at(code_, base_, p + 11, p + 22) &&
               trampoline_resumes_at(code_, base_, p + 208, p + 219) && code_[p + 219] == 0x7A &&
               code_[p + 229] == 0xE4 && code_[p + 249] == 0xEA;
    }

    bool sprite_frame(std::uint64_t p, std::uint32_t selector) {
        for (auto [at, expected] : {std::pair{p + 11, p + 22}, std::pair{p + 208, p + 219}}) {
            auto resume = shape_reentry_offset(code_, base_, at);
            if (!resume)
                return fail(std::move(resume).error());
            if (*resume != expected)
                return fail("sprite frame envelope does not resume on its sprite");
        }
        std::uint8_t vertex_op = 0, uv_op = 0, billboard_op = 0;
        if (!u8(p + 219, vertex_op) || !u8(p + 229, uv_op) || !u8(p + 249, billboard_op))
            return false;
        if (vertex_op != 0x7A || uv_op != 0xE4 || billboard_op != 0xEA)
            return fail("sprite frame envelope does not resume on its sprite");

        const std::uint32_t frame = selector >> 16;
        const std::uint32_t row = selector & 0xFFFF;
        if (selector >= 0xB0000 || row >= 6)
            return fail("sprite frame outside its tables");
        // Per frame: billboard size, first U and U width.
        auto words = read_shape_table_words(code_, {349, 261, 305}, p + 2, frame);
        for (auto& word : words)
            if (!word)
                return fail(std::move(word).error());
        const std::uint32_t size = *words[0], u_start = *words[1], u_width = *words[2];
        const float left = static_cast<float>(std::int64_t{u_start} + 1);
        const float right = static_cast<float>(std::int64_t{u_start} + u_width - 1);
        const float v_near = static_cast<float>(469 - 79 * static_cast<std::int32_t>(row));
        const float v_far = static_cast<float>(411 - 79 * static_cast<std::int32_t>(row));
        PendingSprite sprite;
        sprite.size = static_cast<float>(size);
        sprite.uv = {ShapeUv{left, v_far}, ShapeUv{left, v_near}, ShapeUv{right, v_near},
                     ShapeUv{right, v_far}};
        sprite.uv_record = p + 229;
        sprite.billboard_record = p + 249;
        sprite_ = sprite;
        if (!reference_)
            output_.consulted_keys.insert(kSpriteSelectorKey);
        position_ = p + 219;
        return true;
    }

    bool low_memory(std::uint64_t p, std::uint64_t n) {
        const auto reviewed = [&] {
            if (code_[p + 10] != n + 11)
                return false;
            auto first = shape_reentry_offset(code_, base_, p + 11);
            auto second = shape_reentry_offset(code_, base_, p + 22 + n);
            return first && *first == p + 22 && second && *second == p + 33 + n &&
                   u32_unchecked(code_, p + 17) == u32_unchecked(code_, p + 28 + n);
        };
        if (!reviewed())
            return fail("unreviewed low-memory envelope");
        position_ = p + 33 + n;
        return true;
    }

    // Whether the base register (the address after the call at p+2, plus D) addresses byte +2
    // of the resumed 0xC4 record, so that the 16-bit store at +6 lands on its bytes +8 and +9.
    bool writes_resumed_rotation(std::uint64_t p, std::uint64_t resumed) const {
        const std::uint32_t displacement = u32_unchecked(code_, p + 10);
        return code_[resumed] == 0xC4 && static_cast<std::uint32_t>(p + 7 + displacement) ==
                                             static_cast<std::uint32_t>(resumed + 2);
    }

    void set_pending_rotation(std::uint32_t value, std::uint64_t resumed) {
        pending_rotation_ = true;
        pending_rotation_angle_ =
            static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value))) *
            kTurnPerBinaryAngle;
        pending_rotation_target_ = resumed;
    }

    bool hardpoint_angle(std::uint64_t p) {
        const auto hardpoint = static_cast<std::uint8_t>(code_[p + 15]);
        std::uint64_t at = p + 30;
        std::int16_t offset = 0;
        if (bytes_at(code_, at, {0x66, 0x05})) {
            if (!i16(at + 2, offset))
                return false;
            at += 4;
        }
        if (!have(at, 4))
            return fail(kTruncated);
        if (!bytes_at(code_, at, {0x66, 0x89, 0x43, 0x06}))
            return fail("unreviewed hardpoint-angle write");
        auto resumed = shape_reentry_offset(code_, base_, at + 4);
        if (!resumed)
            return fail(std::move(resumed).error());
        if (!writes_resumed_rotation(p, *resumed))
            return fail("hardpoint angle does not write the resumed c4 rotation");
        const std::uint32_t value =
            reference_
                ? 0
                : static_cast<std::uint32_t>(override_value(hardpoint_angle_key(hardpoint))) &
                      0xFFFF;
        const HardpointAngle pair{hardpoint, offset};
        auto& angles = channels_.hardpoint_angles;
        if (std::find(angles.begin(), angles.end(), pair) == angles.end())
            angles.push_back(pair);
        set_pending_rotation(value + static_cast<std::uint32_t>(static_cast<std::int32_t>(offset)),
                             *resumed);
        position_ = *resumed;
        return true;
    }

    bool rotating_antenna(std::uint64_t p) {
        const std::uint8_t shift = code_[p + 22];
        auto resumed = shape_reentry_offset(code_, base_, p + 27);
        if (!resumed)
            return fail(std::move(resumed).error());
        if (!writes_resumed_rotation(p, *resumed))
            return fail("rotating antenna does not write the resumed c4 rotation");
        const std::uint32_t value =
            reference_ ? 0 : static_cast<std::uint32_t>(override_value(kAntennaPhaseKey));
        channels_.antenna_shifts.push_back(shift);
        set_pending_rotation(value << shift, *resumed);
        position_ = *resumed;
        return true;
    }

    bool state_guards(std::uint64_t p) {
        if (p + 4 > size_)
            return fail(kTruncated);
        std::uint64_t g = p + 2;
        if (bytes_at(code_, p + 2, {0x83, 0x0D}) && bytes_at(code_, p + 8, {0x02}) &&
            bytes_at(code_, p + 9, {0x66, 0x83, 0x3D}))
            g = p + 9;
        for (int guard = 0; guard < 16 && bytes_at(code_, g, {0x66, 0x83, 0x3D}); ++guard) {
            std::uint32_t address = 0;
            std::uint8_t compared = 0, jump = 0, distance = 0;
            if (!u32(g + 3, address) || !u8(g + 7, compared) || !u8(g + 8, jump) ||
                !u8(g + 9, distance))
                return false;
            output_.consulted_keys.insert(address);
            const std::int32_t v = override_value(address);
            const std::int32_t k = static_cast<std::int8_t>(compared);
            bool taken = false;
            switch (jump) {
            case 0x74:
                taken = v == k;
                break;
            case 0x75:
                taken = v != k;
                break;
            case 0x7D:
                taken = v >= k;
                break;
            default:
                return fail("unsupported shape state guard");
            }
            if (!taken) {
                g += 10;
                break;
            }
            if (!target(g + 10, static_cast<std::int8_t>(distance), g))
                return false;
        }
        return resume_at(search_trampoline(code_, base_, g));
    }

    // -- state -------------------------------------------------------------------------------

    Resource code_;
    std::uint64_t size_;
    std::uint64_t base_;
    const ShapeOverrides& overrides_;
    bool scenery_;
    bool reference_;
    ShapeChannels& channels_;
    std::optional<std::uint64_t> sprite_digest_;

    std::uint64_t position_ = 0;
    std::int32_t count_ = 0;
    std::vector<Frame> frames_;
    // Zero byte ending a note's text -> the lowest start from which it was scanned.
    std::map<std::uint64_t, std::uint64_t> note_ends_;
    std::size_t depth_ = 0;
    bool scope_open_ = false;
    std::uint64_t scope_end_ = 0;
    float ox_ = 0, oy_ = 0, oz_ = 0;
    float rotation_ = 0, cos_ = 1, sin_ = 0;
    std::string texture_;
    std::uint8_t mode_ = 0;
    bool uv_valid_ = false;
    std::array<ShapeUv, 4> uv_{};
    VertexSlots slots_;
    // Indexed by key; -1 where no byte was stored. Allocated at the first state byte record.
    std::vector<std::int16_t> state_bytes_;
    EmittedSet emitted_;
    bool pending_rotation_ = false;
    float pending_rotation_angle_ = 0;
    std::uint64_t pending_rotation_target_ = 0;
    std::optional<PendingSprite> sprite_;
    ShapeGeometry output_;
    FormatError error_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Header fields.

FormatResult<double> shape_object_scale(Resource module) {
    KERV_TRY(Resource code, code_of(module));
    if (code.size() < 8)
        return invalid_data(kTruncated);
    KERV_TRY(std::int16_t exponent, resource::read_i16_le_at(code, 6));
    if (exponent < 0 || exponent > 16)
        return invalid_data("shape object scale exponent outside bound");
    return std::ldexp(1.0, exponent - 8);
}

FormatResult<std::optional<std::int16_t>> shape_extension_word(Resource module) {
    KERV_TRY(Resource code, code_of(module));
    if (code.size() < 16)
        return invalid_data(kTruncated);
    KERV_TRY(std::uint16_t marker, read_u16_le_at(code, 14));
    if (marker != kExtensionMarker)
        return std::optional<std::int16_t>{};
    if (code.size() < 18)
        return invalid_data(kTruncated);
    KERV_TRY(std::uint16_t length, read_u16_le_at(code, 16));
    if (code.size() < std::uint64_t{length} + 28)
        return invalid_data(kTruncated);
    KERV_TRY(std::int16_t word, resource::read_i16_le_at(code, std::uint64_t{length} + 26));
    return std::optional<std::int16_t>{word};
}

FormatResult<std::optional<std::vector<ContactBox>>> shape_contact_boxes(Resource module) {
    KERV_TRY(Resource code, code_of(module));
    if (code.size() < 16)
        return invalid_data(kTruncated);
    KERV_TRY(std::uint16_t marker, read_u16_le_at(code, 14));
    if (marker != kExtensionMarker)
        return std::optional<std::vector<ContactBox>>{};
    if (code.size() < 18)
        return invalid_data(kTruncated);
    KERV_TRY(std::uint16_t length, read_u16_le_at(code, 16));
    if (code.size() < std::uint64_t{length} + 34)
        return invalid_data(kTruncated);
    std::vector<ContactBox> boxes;
    for (std::uint64_t p = std::uint64_t{length} + 34;; p += 14) {
        if (p >= code.size())
            return invalid_data(kTruncated);
        if ((code[p] & 0x80) == 0)
            return std::optional<std::vector<ContactBox>>{std::move(boxes)};
        if (boxes.size() == kMaxContactBoxes)
            return invalid_data("shape contact box count exceeds bound");
        KERV_TRY(Resource record, resource_slice(code, p, 14));
        ContactBox box;
        box.kind = record[0];
        box.tag = record[1];
        for (std::size_t k = 0; k < 3; ++k) {
            KERV_TRY(std::int32_t value, resource::read_i32_le_at(record, 2 + 4 * k));
            box.values[k] = value;
        }
        boxes.push_back(box);
    }
}

FormatResult<std::optional<StreamerDefinition>> streamer_definition(Resource module) {
    KERV_TRY(Resource code, code_of(module));
    if (code.size() < 16)
        return invalid_data(kTruncated);
    KERV_TRY(std::uint16_t marker, read_u16_le_at(code, 14));
    std::uint64_t base = 16;
    if (marker == kExtensionMarker) {
        if (code.size() < 20)
            return invalid_data(kTruncated);
        KERV_TRY(std::uint16_t second, read_u16_le_at(code, 18));
        marker = second;
        base = 20;
    }
    if (marker != kStreamerMarker)
        return std::optional<StreamerDefinition>{};
    StreamerDefinition definition;
    for (std::size_t k = 0; k < 3; ++k) {
        KERV_TRY(std::int32_t value, resource::read_i32_le_at(code, base + 4 * k));
        definition.pivot[k] = value;
    }
    KERV_TRY(std::uint16_t scale, read_u16_le_at(code, base + 12));
    definition.sweep_scale = scale;
    for (std::size_t side = 0; side < 2; ++side) {
        for (std::size_t k = 0; k < 3; ++k) {
            KERV_TRY(std::int32_t value,
                     resource::read_i32_le_at(code, base + 14 + 12 * side + 4 * k));
            definition.anchors[side][k] = value;
        }
    }
    if (definition.anchors[0][0] == std::numeric_limits<std::int32_t>::min())
        return invalid_data("streamer coordinate cannot be mirrored");
    definition.anchors[0][0] = -definition.anchors[0][0];
    return std::optional<StreamerDefinition>{definition};
}

FormatResult<std::array<double, 3>> streamer_anchor(const StreamerDefinition& definition,
                                                    std::uint8_t side, std::int16_t sweep) {
    if (side > 1)
        return invalid_data("streamer side outside definition");
    const auto& anchor = definition.anchors[side];
    double x = anchor[0];
    double y = anchor[1];
    double z = anchor[2];
    const auto& pivot = definition.pivot;
    if (pivot[0] != 0 || pivot[1] != 0 || pivot[2] != 0) {
        const std::int32_t product =
            std::int32_t{sweep} * std::int32_t{static_cast<std::int16_t>(definition.sweep_scale)};
        const double theta =
            static_cast<double>(product) * 182.0 / 32767.0 * 6.283185307179586 * (1.0 / 65536.0);
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        const double rx = pivot[0] + x * c + z * s;
        const double ry = pivot[1] + y;
        const double rz = pivot[2] + z * c - x * s;
        x = rx;
        y = ry;
        z = rz;
    }
    if (side == 0)
        x = -x;
    constexpr double kUnit = 1.0 / 256.0;
    return std::array<double, 3>{x * kUnit, y * kUnit, z * kUnit};
}

// ---------------------------------------------------------------------------------------------
// Native code helpers.

std::uint64_t
sprite_routine_fingerprint(std::span<const std::uint8_t, kSpriteRoutineBytes> routine) {
    // Relocated absolute addresses of the routine: they differ between shapes and builds.
    const auto relocated = [](std::size_t i) {
        return (i >= 3 && i <= 6) || (i >= 10 && i <= 13) || (i >= 15 && i <= 18) ||
               (i >= 207 && i <= 210) || (i >= 212 && i <= 215);
    };
    std::array<std::uint8_t, kSpriteRoutineBytes> masked{};
    for (std::size_t i = 0; i < routine.size(); ++i)
        masked[i] = relocated(i) ? 0 : routine[i];
    return kerv_codec::checksum::fnv1a_64(masked);
}

std::array<FormatResult<std::uint32_t>, 3>
read_shape_table_words(Resource bytes, const std::array<std::uint64_t, 3>& bases,
                       std::uint64_t table_offset, std::uint64_t index) {
    const auto word = [&](std::uint64_t base) -> FormatResult<std::uint32_t> {
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        if (index > kMax / 4 || base > kMax - table_offset ||
            base + table_offset > kMax - index * 4)
            return invalid_data("offset overflow");
        return read_u32_le_at(bytes, base + table_offset + index * 4);
    };
    return {word(bases[0]), word(bases[1]), word(bases[2])};
}

FormatResult<std::uint64_t> shape_reentry_offset(Resource code, std::uint64_t code_base,
                                                 std::uint64_t position) {
    KERV_TRY(Resource bytes, resource_slice(code, position, kTrampolineBytes));
    if (bytes[0] != 0x68 || bytes[5] != 0x68 || bytes[10] != 0xC3)
        return invalid_data("invalid shape reentry trampoline");
    return trampoline_resume(code, code_base, position);
}

FormatResult<std::uint64_t> resolve_loaded_count_envelope(Resource code, std::uint64_t code_base,
                                                          std::uint64_t position,
                                                          std::int32_t count) {
    KERV_TRY(Resource head, resource_slice(code, position, 7));
    static constexpr std::array<std::uint8_t, 7> kHead{0xEB, 0x05, 0xB8, 0x01, 0x00, 0x00, 0x00};
    if (!std::equal(kHead.begin(), kHead.end(), head.begin()))
        return invalid_data("unreviewed loaded-count envelope");
    std::uint64_t arm = 0;
    bool taken = false;
    const std::uint64_t p = position;
    if (bytes_at(code, p + 7, {0x83, 0xF8}) && p + 9 < code.size() && code[p + 9] >= 1 &&
        code[p + 9] <= 4 && bytes_at(code, p + 10, {0x72, 0x11})) {
        arm = p + 12;
        taken = count >= static_cast<std::int32_t>(code[p + 9]);
    } else {
        KERV_TRY(Resource test, resource_slice(code, p + 7, 4));
        static constexpr std::array<std::uint8_t, 4> kTest{0x0B, 0xC0, 0x74, 0x11};
        if (!std::equal(kTest.begin(), kTest.end(), test.begin()))
            return invalid_data("unreviewed loaded-count comparison");
        arm = p + 11;
        taken = count != 0;
    }
    if (taken) {
        KERV_TRY(std::uint64_t resumed, shape_reentry_offset(code, code_base, arm));
        KERV_TRY(std::uint16_t word, read_u16_le_at(code, resumed));
        if (word != 0x0012)
            return invalid_data("loaded-count arm does not reference drawing records");
        return resumed;
    }
    KERV_TRY(std::uint16_t word, read_u16_le_at(code, arm + 15));
    if (word != 0x00F0)
        return invalid_data("loaded-count skip does not land in an f0 record");
    return shape_reentry_offset(code, code_base, arm + 17);
}

// ---------------------------------------------------------------------------------------------
// Interpreter and entry points.

FormatResult<ShapeGeometry> interpret_shape(Resource module, const ShapeOverrides& overrides,
                                            bool scenery, bool reference, ShapeChannels& channels,
                                            std::optional<std::uint64_t> sprite_digest) {
    KERV_TRY(module::CodeSection code, module::read_data_module(module));
    Run run(code.bytes, code.base, overrides, scenery, reference, channels, sprite_digest);
    return run.execute();
}

FormatResult<ShapeGeometry> shape_geometry(Resource module) {
    ShapeChannels channels;
    return interpret_shape(module, {}, true, true, channels);
}

FormatResult<ShapeGeometry> shape_geometry_with_options(Resource module,
                                                        const ShapeOverrides& overrides) {
    ShapeChannels channels;
    return interpret_shape(module, overrides, true, false, channels);
}

FormatResult<ShapeGeometry> model_geometry(Resource module) {
    ShapeChannels channels;
    return interpret_shape(module, {}, false, false, channels);
}

FormatResult<ShapeGeometry> model_geometry_with_options(Resource module,
                                                        const ShapeOverrides& overrides) {
    ShapeChannels channels;
    return interpret_shape(module, overrides, false, false, channels);
}

FormatResult<ShapeChannels> shape_channels(Resource module) {
    ShapeChannels channels;
    KERV_TRY_VOID(interpret_shape(module, {}, true, false, channels));
    return channels;
}

ShapePolygon shape_billboard_quad(const ShapeBillboard& billboard, const ShapePoint& right,
                                  const ShapePoint& up) {
    const float w = billboard.size * 0.5f;
    const float h = billboard.height * 0.5f;
    const ShapePoint& c = billboard.centre;
    const auto corner = [&](float sr, float su) {
        ShapePoint p{};
        for (std::size_t k = 0; k < 3; ++k)
            p[k] = c[k] + sr * right[k] * w + su * up[k] * h;
        return p;
    };
    ShapePolygon quad;
    quad.positions = {corner(-1, -1), corner(-1, 1), corner(1, 1), corner(1, -1)};
    quad.colours.assign(4, 0);
    if (billboard.has_uv)
        quad.uvs.assign(billboard.uv.begin(), billboard.uv.end());
    quad.texture = billboard.texture;
    quad.address = billboard.address;
    quad.mode = billboard.mode;
    quad.flags = 0;
    return quad;
}

// ---------------------------------------------------------------------------------------------
// Variants.

bool has_destroyed_form(Resource module) {
    ShapeChannels intact_channels;
    ShapeChannels destroyed_channels;
    auto intact = interpret_shape(module, {}, true, false, intact_channels);
    auto destroyed =
        interpret_shape(module, {{kDestroyedFormKey, 1}}, true, false, destroyed_channels);
    if (!intact || !destroyed)
        return false;
    const auto& a = intact->polygons;
    const auto& b = destroyed->polygons;
    if (a.size() != b.size())
        return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].positions.size() != b[i].positions.size() || a[i].texture != b[i].texture)
            return true;
        for (std::size_t k = 0; k < a[i].positions.size(); ++k)
            for (std::size_t axis = 0; axis < 3; ++axis)
                if (!(a[i].positions[k][axis] == b[i].positions[k][axis]))
                    return true;
    }
    return false;
}

FormatResult<ParkedShape> parked_aircraft_shapes(Resource module) {
    ShapeChannels resting_channels;
    KERV_TRY(ShapeGeometry resting, interpret_shape(module, {}, false, false, resting_channels));
    const auto lowest = [](const ShapeGeometry& geometry, const auto& include) {
        float low = std::numeric_limits<float>::infinity();
        for (const ShapePolygon& polygon : geometry.polygons)
            if (include(polygon))
                for (const ShapePoint& point : polygon.positions)
                    low = std::fmin(low, point[2]);
        return low;
    };
    const float resting_low = lowest(resting, [](const ShapePolygon&) { return true; });
    std::set<std::uint64_t> resting_addresses;
    for (const ShapePolygon& polygon : resting.polygons)
        resting_addresses.insert(polygon.address);

    struct Candidate {
        std::uint64_t key = 0;
        float low = 0;
        std::size_t added = 0;
        ShapeGeometry geometry;
    };
    if (resting.consulted_keys.size() > kMaxParkedShapeKeys)
        return invalid_data("parked shape consults too many keys");
    std::optional<Candidate> best;
    for (std::uint64_t key : resting.consulted_keys) {
        ShapeChannels channels;
        KERV_TRY(ShapeGeometry variant,
                 interpret_shape(module, {{key, 1}}, false, false, channels));
        const auto is_new = [&](const ShapePolygon& polygon) {
            return resting_addresses.count(polygon.address) == 0;
        };
        const std::size_t added = static_cast<std::size_t>(
            std::count_if(variant.polygons.begin(), variant.polygons.end(), is_new));
        if (added == 0)
            continue;
        const float low = lowest(variant, is_new);
        if (resting_low < low)
            continue;
        if (!best || low < best->low || (low == best->low && added > best->added))
            best = Candidate{key, low, added, std::move(variant)};
    }
    if (!best)
        return ParkedShape{std::nullopt, std::move(resting)};
    return ParkedShape{best->key, std::move(best->geometry)};
}

} // namespace kerv_formats::shape
