#include "kerv_sim/checkpoint/serialize.hpp"

#include "kerv_sim/checkpoint/id_set.hpp"
#include "kerv_sim/checkpoint/native_rng.hpp"
#include "kerv_sim/checkpoint/tuples.hpp"
#include "kerv_sim/native/runways.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace kerv_sim::checkpoint;
namespace rw = kerv_sim::native::runways;

using Bytes = std::vector<std::uint8_t>;

std::string hex_of(const BitWriter& writer) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : writer.bytes()) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The coded layouts of the record codecs, pinned byte for byte.

rw::TowerReply repeated(rw::TowerReply inner, int times) {
    for (int i = 0; i < times; ++i)
        inner = rw::TowerReply{rw::TowerReply::Repeated{std::move(inner)}};
    return inner;
}

rw::AirportState busy_airport() {
    rw::AirportState state;
    state.points = {{10, 100}, {20, 0}, {30, -5}};
    state.destroyed = {20, 30};
    state.selected = 1;
    state.clearance = rw::Clearance{1, 10, rw::ApproachEnd::Far};
    state.reply = repeated(rw::TowerReply{rw::TowerReply::Cleared{1, 10, rw::ApproachEnd::Far}}, 1);
    state.landing_ticks = 239;
    return state;
}

kerv_sim::checkpoint::native_rng::NativeRng sample_rng(std::int32_t seed) {
    kerv_sim::checkpoint::native_rng::NativeRng rng;
    rng.state = seed;
    rng.output = -seed;
    for (std::size_t i = 0; i < rng.table.size(); ++i)
        rng.table[i] = static_cast<std::int32_t>(i) * seed - 1000;
    return rng;
}

TEST(CheckpointLayout, RecordCodecsKeepTheirBits) {
    const rw::AirportState busy = busy_airport();
    rw::AirportState moved = busy;
    moved.points[10] = 60;
    moved.selected.reset();
    moved.clearance = rw::Clearance{1, 20, rw::ApproachEnd::Near};
    moved.reply =
        rw::TowerReply{rw::TowerReply::Declined{std::nullopt, rw::DeclineReason::Hostile}};
    moved.landing_ticks = 0;
    const auto rng = sample_rng(16807);
    auto rng_later = rng;
    rng_later.state = 282475249;
    rng_later.table[31] = 7;

    struct Case {
        const char* what;
        std::function<CheckpointResult<void>(BitWriter&)> encode;
        const char* hex;
    };
    const std::vector<Case> cases = {
        {"airport state, no baseline",
         [&](BitWriter& w) { return rw::encode_airport_state(busy, w, nullptr); },
         "0379a17322df85ba0f1ff8f7ffffffffffffff05ee42efc3ff03ff8179a1010902fec0bcd080f8f1"
         "0e"},
        {"airport state against another",
         [&](BitWriter& w) { return rw::encode_airport_state(moved, w, &busy); },
         "0379a1f361ef42dd872770177a1f5ef7e1010e10881fef"},
        {"tower replies",
         [&](BitWriter& w) -> CheckpointResult<void> {
             KERV_TRY_VOID(rw::encode_tower_reply(rw::TowerReply{rw::TowerReply::Selected{0}}, w));
             KERV_TRY_VOID(
                 rw::encode_tower_reply(rw::TowerReply{rw::TowerReply::Landed{0xFFFFFFFFu, 3}}, w));
             KERV_TRY_VOID(rw::encode_tower_reply(
                 rw::TowerReply{rw::TowerReply::Declined{9, rw::DeclineReason::RunwayDisabled}},
                 w));
             return rw::encode_tower_reply(
                 repeated(rw::TowerReply{rw::TowerReply::Cancelled{std::nullopt}}, 3), w);
         },
         "000482dfffffff7f3f78607ec80202028202"},
        {"generator, no baseline",
         [&](BitWriter& w) {
             return from_raw(native_rng::checkpoint_write_flight_substate(rng, w, nullptr));
         },

         "63e73418f8b37cffffffffffff03fce0ffffffffffff2f37bffdb899fdc34f43f0d769057ea12da2"
         "df2760f80ba51eef36956037ba57b20b3d19ed4645ce769ffde16e34197517ea4cde8dc2a9df3ed1"
         "825be9058bdb689dc9add4b7cd2d9474742b2d7b751be540bb9532c4bb651ef1563a2bf3363a9c7a"
         "2bd5a27b0b5d2adf4a036cdf46d5d66fa5a8f703"},
        {"generator against an earlier one",
         [&](BitWriter& w) {
             return from_raw(native_rng::checkpoint_write_flight_substate(rng_later, w, &rng));
         },
         "c76db5670d01000000b6d1eafd"},
        {"id set",
         [&](BitWriter& w) {
             const id_set::IdSet set{0, 7, 0xFFFFFFFFu};
             return id_set::checkpoint_write_id_set(set, w);
         },
         "03f6c283dfffffff3f"},
        {"tuples",
         [&](BitWriter& w) -> CheckpointResult<void> {
             const tuples::F64U16Pair pair{1.5, 300};
             const tuples::F64U16Pair pair_base{1.5, 299};
             KERV_TRY_VOID(tuples::checkpoint_write_f64_u16_pair(pair, w, &pair_base));
             const tuples::Sample sample{5, -0.0, 2.0};
             KERV_TRY_VOID(checkpoint_encode(sample, w));
             const tuples::TwoFloatRecord record{1.5, 2.5, 7, true};
             return tuples::checkpoint_write_two_float_record(record, w);
         },
         "f6c2f74203c001702fbca0fc7fc004c0"},
    };
    for (const Case& c : cases) {
        BitWriter writer;
        ASSERT_TRUE(c.encode(writer).has_value()) << c.what;
        EXPECT_EQ(hex_of(writer), c.hex) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// A record written once for both directions

enum class Mood : std::uint8_t { Calm, Busy, Lost };
inline constexpr EnumTag kMoodTag{"Mood", 3};

struct Leg {
    std::uint32_t id = 0;
    double length = 0;

    bool operator==(const Leg&) const = default;
};

template <Stream S> CheckpointResult<void> serialize(S& s, Io<S, Leg> leg, const Leg* base) {
    KERV_TRY_VOID(serialize_int(s, leg.id, baseline_of(base, &Leg::id)));
    return serialize_f64(s, leg.length, baseline_of(base, &Leg::length));
}

struct Plan {
    bool armed = false;
    std::int16_t trim = 0;
    std::uint8_t code = 0; // 5 bits
    std::uint64_t serial = 0;
    std::string name;
    Mood mood = Mood::Calm;
    Mood last = Mood::Calm;
    std::optional<Leg> next;
    std::unique_ptr<Leg> home;
    std::array<std::int32_t, 3> offsets{};
    std::vector<Leg> legs;
    std::map<std::uint32_t, std::optional<std::uint16_t>> fuel;
    std::optional<std::uint8_t> octant; // always against zero

    bool operator==(const Plan& other) const {
        const bool homes =
            home == nullptr ? other.home == nullptr : other.home != nullptr && *home == *other.home;
        return homes && armed == other.armed && trim == other.trim && code == other.code &&
               serial == other.serial && name == other.name && mood == other.mood &&
               last == other.last && next == other.next && offsets == other.offsets &&
               legs == other.legs && fuel == other.fuel && octant == other.octant;
    }
};

template <Stream S> CheckpointResult<void> serialize(S& s, Io<S, Plan> plan, const Plan* base) {
    KERV_TRY_VOID(serialize_bool(s, plan.armed));
    KERV_TRY_VOID(serialize_int(s, plan.trim, baseline_of(base, &Plan::trim)));
    KERV_TRY_VOID(serialize_bits(s, plan.code, 5));
    KERV_TRY_VOID(serialize_varint(s, plan.serial));
    KERV_TRY_VOID(serialize_string(s, plan.name));
    KERV_TRY_VOID(serialize_enum(s, plan.mood, kMoodTag));
    KERV_TRY_VOID(serialize_enum_delta(s, plan.last, 3, baseline_of(base, &Plan::last)));
    KERV_TRY_VOID(serialize_optional(s, plan.next, baseline_of(base, &Plan::next)));
    KERV_TRY_VOID(serialize_optional_box(s, plan.home, baseline_of(base, &Plan::home)));
    KERV_TRY_VOID(serialize_array(s, plan.offsets, baseline_of(base, &Plan::offsets)));
    KERV_TRY_VOID(serialize_sequence(s, plan.legs, baseline_of(base, &Plan::legs)));
    KERV_TRY_VOID(serialize_map(s, plan.fuel, baseline_of(base, &Plan::fuel)));
    return serialize_optional(s, plan.octant, nullptr);
}

Plan sample_plan() {
    Plan plan;
    plan.armed = true;
    plan.trim = -300;
    plan.code = 21;
    plan.serial = 1u << 20;
    plan.name = "N\xC3\xB6rd";
    plan.mood = Mood::Lost;
    plan.last = Mood::Busy;
    plan.next = Leg{4, 2.5};
    plan.home = std::make_unique<Leg>(Leg{9, -1.0});
    plan.offsets = {-1, 0, 70000};
    plan.legs = {Leg{1, 10}, Leg{2, 20}, Leg{3, 30}};
    plan.fuel = {{3, 400}, {8, std::nullopt}};
    plan.octant = 7;
    return plan;
}

Plan copy_of(const Plan& plan) {
    Plan copy;
    copy.armed = plan.armed;
    copy.trim = plan.trim;
    copy.code = plan.code;
    copy.serial = plan.serial;
    copy.name = plan.name;
    copy.mood = plan.mood;
    copy.last = plan.last;
    copy.next = plan.next;
    copy.home = plan.home == nullptr ? nullptr : std::make_unique<Leg>(*plan.home);
    copy.offsets = plan.offsets;
    copy.legs = plan.legs;
    copy.fuel = plan.fuel;
    copy.octant = plan.octant;
    return copy;
}

// The same record written field by field with the codecs of checkpoint.hpp.
BitWriter plan_by_hand(const Plan& plan, const Plan* base) {
    BitWriter w;
    EXPECT_TRUE(checkpoint_write_bool(plan.armed, w));
    EXPECT_TRUE(checkpoint_write_i16(plan.trim, w, baseline_of(base, &Plan::trim)));
    EXPECT_TRUE(w.write_bits(plan.code, 5));
    w.write_varint(plan.serial);
    EXPECT_TRUE(checkpoint_write_bytes(plan.name, w));
    EXPECT_TRUE(checkpoint_write_enum_tag(static_cast<std::uint8_t>(plan.mood), w));
    const std::uint8_t last_base = base == nullptr ? 0 : static_cast<std::uint8_t>(base->last);
    EXPECT_TRUE(checkpoint_write_enum_delta(static_cast<std::uint8_t>(plan.last), w, &last_base));
    w.push_bool(plan.next.has_value());
    if (plan.next.has_value()) {
        const Leg* next_base = base != nullptr && base->next.has_value() ? &*base->next : nullptr;
        EXPECT_TRUE(checkpoint_write_u32(plan.next->id, w, baseline_of(next_base, &Leg::id)));
        EXPECT_TRUE(
            checkpoint_write_f64(plan.next->length, w, baseline_of(next_base, &Leg::length)));
    }
    w.push_bool(plan.home != nullptr);
    if (plan.home != nullptr) {
        const Leg* home_base = base != nullptr ? base->home.get() : nullptr;
        EXPECT_TRUE(checkpoint_write_u32(plan.home->id, w, baseline_of(home_base, &Leg::id)));
        EXPECT_TRUE(
            checkpoint_write_f64(plan.home->length, w, baseline_of(home_base, &Leg::length)));
    }
    EXPECT_TRUE(checkpoint_write_array(plan.offsets, w, baseline_of(base, &Plan::offsets)));
    EXPECT_TRUE(checkpoint_write_len(w, plan.legs.size()));
    for (std::size_t i = 0; i < plan.legs.size(); ++i) {
        const Leg* leg_base = base != nullptr && i < base->legs.size() ? &base->legs[i] : nullptr;
        EXPECT_TRUE(checkpoint_write_u32(plan.legs[i].id, w, baseline_of(leg_base, &Leg::id)));
        EXPECT_TRUE(
            checkpoint_write_f64(plan.legs[i].length, w, baseline_of(leg_base, &Leg::length)));
    }
    EXPECT_TRUE(checkpoint_write_ordered_map(plan.fuel, w, baseline_of(base, &Plan::fuel)));
    EXPECT_TRUE(checkpoint_write_option(plan.octant, w));
    return w;
}

TEST(SerializeForm, OneFieldListWritesTheFieldCodecsBitsAndReadsThemBack) {
    const Plan empty;
    const Plan full = sample_plan();
    Plan moved = copy_of(full);
    moved.trim = 5;
    moved.last = Mood::Lost;
    moved.next.reset();
    moved.home->length = 2.0;
    moved.offsets[1] = 1;
    moved.legs.push_back(Leg{4, 40});
    moved.fuel.erase(3);
    moved.fuel[9] = 1;
    moved.octant.reset();

    const std::vector<const Plan*> plans = {&empty, &full, &moved};
    std::vector<const Plan*> baselines = plans;
    baselines.push_back(nullptr);
    for (const Plan* plan : plans) {
        for (const Plan* base : baselines) {
            BitWriter writer;
            ASSERT_TRUE(checkpoint_encode(*plan, writer, base).has_value());
            EXPECT_EQ(hex_of(writer), hex_of(plan_by_hand(*plan, base)));
            BitReader reader(writer.bytes());
            const auto decoded = checkpoint_decode<Plan>(reader, base);
            ASSERT_TRUE(decoded.has_value()) << checkpoint_error_message(decoded.error());
            EXPECT_EQ(reader.bit_pos(), writer.bit_len());
            EXPECT_EQ(*decoded, *plan);
        }
    }
    // A record with a field list is an element like any other.
    std::vector<Plan> list;
    list.push_back(copy_of(full));
    list.push_back(copy_of(moved));
    BitWriter writer;
    ASSERT_TRUE(checkpoint_encode(list, writer).has_value());
    BitReader reader(writer.bytes());
    const auto decoded = checkpoint_decode<std::vector<Plan>>(reader);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[1], moved);
}

TEST(SerializeForm, FirstFailingFieldEndsTheRead) {
    const Plan full = sample_plan();
    BitWriter writer;
    ASSERT_TRUE(checkpoint_encode(full, writer).has_value());
    const Bytes data(writer.bytes().begin(), writer.bytes().end());
    for (std::size_t size = 0; size < data.size(); ++size) {
        const Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
        BitReader reader(cut);
        const auto decoded = checkpoint_decode<Plan>(reader);
        ASSERT_FALSE(decoded.has_value()) << size;
        EXPECT_EQ(decoded.error(), CheckpointError::bits(CodecError::UnexpectedEnd)) << size;
    }
    // Zero fields up to the mood, then mood 3: refused with the enum's name.
    BitWriter bad;
    bad.push_bool(false);              // armed
    bad.push_bool(false);              // trim unchanged from 0
    ASSERT_TRUE(bad.write_bits(0, 5)); // code
    bad.write_varint(0);               // serial
    bad.write_varint(0);               // name
    bad.write_varint(3);               // mood
    BitReader reader(bad.bytes());
    EXPECT_EQ(checkpoint_decode<Plan>(reader).error(),
              CheckpointError::message("Mood has no variant 3"));
}

TEST(SerializeForm, FixedWidthAndVarintFieldsRefuseWhatTheirTypeCannotHold) {
    struct Case {
        const char* what;
        std::function<CheckpointResult<void>()> run;
        CodecError error;
    };
    const std::vector<Case> cases = {
        {"writing 32 in 5 bits",
         [] {
             BitWriter w;
             WriteStream s(w);
             const std::uint8_t v = 32;
             return serialize_bits(s, v, 5);
         },
         CodecError::ValueOutOfRange},
        {"reading 9 bits of 0x100 into a u8",
         [] {
             const Bytes data{0x00, 0x01};
             BitReader r(data);
             ReadStream s(r);
             std::uint8_t v = 0;
             return serialize_bits(s, v, 9);
         },
         CodecError::ValueOutOfRange},
        {"a width of 65",
         [] {
             BitWriter w;
             WriteStream s(w);
             const std::uint64_t v = 0;
             return serialize_bits(s, v, 65);
         },
         CodecError::InvalidWidth},
        {"reading the varint 256 into a u8",
         [] {
             const Bytes data{0x80, 0x02};
             BitReader r(data);
             ReadStream s(r);
             std::uint8_t v = 0;
             return serialize_varint(s, v);
         },
         CodecError::ValueOutOfRange},
        {"writing a count above the reader's ceiling",
         [] {
             BitWriter w;
             WriteStream s(w);
             const std::uint64_t count = kMaxCheckpointLen + 1;
             return serialize_len(s, count);
         },
         CodecError::ValueOutOfRange},
        {"writing a short string of 256 bytes",
         [] {
             BitWriter w;
             WriteStream s(w);
             const std::string text(256, 'x');
             return serialize_short_string(s, text);
         },
         CodecError::StringTooLong},
        {"writing a text that is not UTF-8",
         [] {
             BitWriter w;
             WriteStream s(w);
             const std::string text("\xC0\x80");
             return serialize_string(s, text);
         },
         CodecError::InvalidUtf8},
    };
    for (const Case& c : cases) {
        const auto result = c.run();
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error(), CheckpointError::bits(c.error)) << c.what;
    }
}

TEST(SerializeForm, VariantTagsAndBoxes) {
    using Choice = std::variant<std::uint32_t, double, std::string>;
    {
        BitWriter w;
        WriteStream ws(w);
        const Choice value = std::string("x");
        ASSERT_TRUE(serialize_variant_tag(ws, value, "a choice has no variant "));
        BitReader r(w.bytes());
        ReadStream rs(r);
        Choice read = 7u;
        ASSERT_TRUE(serialize_variant_tag(rs, read, "a choice has no variant "));
        EXPECT_EQ(read.index(), 2u);
    }
    {
        BitWriter w;
        w.write_varint(3);
        BitReader r(w.bytes());
        ReadStream rs(r);
        Choice read;
        EXPECT_EQ(serialize_variant_tag(rs, read, "a choice has no variant ").error(),
                  CheckpointError::message("a choice has no variant 3"));
    }
    {
        // A box is coded as the value it holds; an empty one cannot be written.
        const auto box = std::make_unique<Leg>(Leg{3, 1.0});
        BitWriter boxed;
        WriteStream ws(boxed);
        ASSERT_TRUE(serialize_box(ws, box));
        BitWriter plain;
        ASSERT_TRUE(checkpoint_encode(*box, plain));
        EXPECT_EQ(hex_of(boxed), hex_of(plain));
        BitReader r(boxed.bytes());
        ReadStream rs(r);
        std::unique_ptr<Leg> read;
        ASSERT_TRUE(serialize_box(rs, read));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(*read, *box);

        const std::unique_ptr<Leg> none;
        EXPECT_THROW((void)serialize_box(ws, none), std::logic_error);
    }
    // A raw-form caller only ever sees bit-level errors.
    EXPECT_EQ(
        to_raw(CheckpointResult<int>(std::unexpected(CheckpointError::bits(CodecError::BadXor))))
            .error(),
        CodecError::BadXor);
    EXPECT_THROW((void)to_raw(CheckpointResult<void>(
                     std::unexpected(CheckpointError::message("map keys out of order")))),
                 std::logic_error);
}

// ---------------------------------------------------------------------------------------------
// Fixed arrays of the flight-state records

TEST(FixedArray, ElementsAgainstTheBaselineElementsWithRangeChecks) {
    {
        // -1 against 0 sets all 64 bits of the word: 1 + 6 + 6 + 64 bits.
        const std::array<std::int32_t, 3> value{-1, 0, std::numeric_limits<std::int32_t>::min()};
        BitWriter writer;
        ASSERT_TRUE(encode_fixed_array(value, writer));
        EXPECT_EQ(writer.bit_len(), 77u + 1u + 1u + 6u + 6u + 33u);
        BitReader reader(writer.bytes());
        const auto decoded = decode_fixed_array<std::int32_t, 3>(reader);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, value);
    }
    {
        const std::array<std::int32_t, 32> base = [] {
            std::array<std::int32_t, 32> a{};
            for (std::size_t i = 0; i < a.size(); ++i)
                a[i] = static_cast<std::int32_t>(i) - 16;
            return a;
        }();
        auto value = base;
        value[5] = -1;
        BitWriter writer;
        ASSERT_TRUE(encode_fixed_array(value, writer, &base));
        BitReader reader(writer.bytes());
        const auto decoded = decode_fixed_array<std::int32_t, 32>(reader, &base);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, value);
    }
    struct Case {
        const char* what;
        std::uint64_t word; // the first element's coded word, against zero
        bool is_u8;
        CodecError error;
    };
    const Case cases[] = {
        {"i32 word 2^31 is not a sign extension", 0x80000000ull, false,
         CodecError::ValueOutOfRange},
        {"i32 word with bit 32 alone", 0x100000000ull, false, CodecError::ValueOutOfRange},
        {"i32 word with the high half set, bit 31 clear", 0xFFFFFFFF00000000ull, false,
         CodecError::ValueOutOfRange},
        {"u8 word 256", 256, true, CodecError::ValueOutOfRange},
        {"the data ends inside the array", 1, true, CodecError::UnexpectedEnd},
    };
    for (const Case& c : cases) {
        BitWriter writer;
        kerv_codec::bits::checkpoint_write_u64_delta(writer, c.word, 0);
        BitReader reader(writer.bytes());
        const CodecError error = c.is_u8 ? decode_fixed_array<std::uint8_t, 45>(reader).error()
                                         : decode_fixed_array<std::int32_t, 3>(reader).error();
        EXPECT_EQ(error, c.error) << c.what;
    }
}

} // namespace
