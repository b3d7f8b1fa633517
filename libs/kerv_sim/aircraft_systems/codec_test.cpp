#include "kerv_sim/aircraft_systems/codec.hpp"

#include "kerv_codec/checksum.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace kerv_sim::aircraft_systems;
using kerv_codec::bits::BitReader;
using kerv_codec::bits::BitWriter;
using kerv_codec::bits::checkpoint_write_u64_delta;
using kerv_codec::bits::CodecError;

constexpr std::array<double, kTankCount> kTanks{1200, 800, 0, 450.5, 0, 0, 0, 0, 300};

// A record with every kind of value away from its initial state: fires, wounds, a jammed
// throttle, a loss cause, messages with non-ASCII text.
AircraftSystems damaged() {
    AircraftSystems systems = aircraft_systems_new(3, kTanks);
    for (const std::size_t kind : {1, 1, 3, 7, 9, 12, 13, 14, 19, 22, 23, 27, 28, 30, 34, 40, 44})
        apply_system_damage(systems, kind, 0.0);
    apply_system_damage(systems, 29, 0.8125);
    double own = 250.0;
    for (int tick = 0; tick < 200; ++tick)
        aircraft_systems_step(systems, true, 0.9, 9.5, 0.25, false, own);
    draw_tank_fuel(systems, own, 1500.0);
    post_hit_damage_message(systems, 123456789, 0.42);
    push_system_message(systems, "Cap\xC3\xADtulo \xE2\x82\xAC \xF0\x9D\x84\x9E");
    mark_aircraft_lost(systems, true);
    return systems;
}

BitWriter encode(const AircraftSystems& systems, const AircraftSystems* baseline) {
    BitWriter writer;
    EXPECT_TRUE(checkpoint_write_aircraft_systems(systems, writer, baseline).has_value());
    return writer;
}

kerv_codec::bits::CodecResult<AircraftSystems> decode(const BitWriter& writer,
                                                      const AircraftSystems* baseline) {
    BitReader reader(writer.bytes());
    auto decoded = checkpoint_read_aircraft_systems(reader, baseline);
    if (decoded.has_value()) {
        EXPECT_EQ(reader.bit_pos(), writer.bit_len());
    }
    return decoded;
}

// The first `bits` bits of a writer's stream in a fresh writer, so a test can go on by hand.
BitWriter head(const BitWriter& source, std::uint64_t bits) {
    BitReader reader(source.bytes());
    BitWriter out;
    for (std::uint64_t i = 0; i < bits; ++i)
        out.push_bool(*reader.read_bit());
    return out;
}

TEST(SystemsCodec, RoundTripsWithAndWithoutBaseline) {
    const AircraftSystems record = damaged();
    ASSERT_TRUE(record.structure.loss_cause.has_value());
    ASSERT_TRUE(record.structure.fire_seconds.has_value());
    ASSERT_TRUE(record.pilot.wound_seconds.has_value());
    ASSERT_TRUE(record.controls.throttle_jam.has_value());
    ASSERT_GE(record.messages.size(), 10u);

    AircraftSystems other_baseline = record;
    other_baseline.structure.loss_cause = false;
    other_baseline.pilot.wound_seconds.reset();
    other_baseline.tank_fuel_lbs[3] = -1.0;
    other_baseline.messages = {"unrelated"};
    const AircraftSystems fresh = aircraft_systems_new(1, {});
    const AircraftSystems* baselines[] = {nullptr, &fresh, &other_baseline, &record};
    for (const AircraftSystems* baseline : baselines) {
        const auto decoded = decode(encode(record, baseline), baseline);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, record);
        // And back: the fresh record against the damaged one.
        const auto back = decode(encode(fresh, baseline), baseline);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, fresh);
    }
}

TEST(SystemsCodec, ARecordEqualToItsBaselineCostsOneBitPerValue) {
    // 45 counters, engine 13, fluids 7, tanks 9, initial fuel, leaks, controls 9 (a presence
    // bit), structure 6 (two presence bits), pilot 4 (one), last hit tick 1, and the empty
    // message list's count (8 bits).
    const AircraftSystems fresh = aircraft_systems_new(2, kTanks);
    EXPECT_EQ(encode(fresh, &fresh).bit_len(), 45u + 13 + 7 + 9 + 1 + 1 + 9 + 6 + 4 + 1 + 8);

    // Present options add one bit each; the messages are always written in full.
    AircraftSystems busy = fresh;
    busy.controls.throttle_jam = 0.5;
    busy.structure.loss_cause = true;
    busy.structure.fire_seconds = 3.0;
    busy.pilot.wound_seconds = 100.0;
    busy.last_hit_message_tick = 7;
    busy.messages = {"abc"};
    EXPECT_EQ(encode(busy, &busy).bit_len(), 104u + 5 + 8 + 3 * 8);
}

TEST(SystemsCodec, BitsAreStable) {
    const AircraftSystems record = damaged();
    const AircraftSystems fresh = aircraft_systems_new(1, {});
    EXPECT_EQ(kerv_codec::fnv1a_64(encode(record, nullptr).bytes()), 0x58d7eb57120ee61cu);
    EXPECT_EQ(kerv_codec::fnv1a_64(encode(record, &fresh).bytes()), 0xa3b6000a169a57a3u);
}

TEST(SystemsCodec, EveryPrefixFailsAsEnded) {
    const AircraftSystems record = damaged();
    const AircraftSystems fresh = aircraft_systems_new(4, kTanks);
    for (const AircraftSystems* baseline : {static_cast<const AircraftSystems*>(nullptr),
                                            static_cast<const AircraftSystems*>(&fresh)}) {
        const BitWriter writer = encode(record, baseline);
        const std::vector<std::uint8_t> bytes(writer.bytes().begin(), writer.bytes().end());
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            BitReader reader(std::span(bytes.data(), length));
            const auto decoded = checkpoint_read_aircraft_systems(reader, baseline);
            ASSERT_FALSE(decoded.has_value()) << length;
            EXPECT_EQ(decoded.error(), CodecError::UnexpectedEnd) << length;
        }
    }
}

TEST(SystemsCodec, ReaderRefusesValuesOutsideTheirFields) {
    const AircraftSystems fresh = aircraft_systems_new(1, {});

    // A damage counter of 256.
    BitWriter counter;
    checkpoint_write_u64_delta(counter, 256, 0);
    EXPECT_EQ(decode(counter, nullptr).error(), CodecError::ValueOutOfRange);
    // The same against a baseline counter of 200: the word is the XOR, the value 256 again.
    AircraftSystems counted = fresh;
    counted.damage_counts[0] = 200;
    BitWriter against;
    checkpoint_write_u64_delta(against, 256, 200);
    EXPECT_EQ(decode(against, &counted).error(), CodecError::ValueOutOfRange);

    // A loss cause other than 0 or 1. Without a baseline a fresh record ends in 19 bits that
    // start with the structure: destroyed, loss cause presence, wing, fire presence, weakened,
    // overload (one bit each), the pilot (4), the last hit tick's presence and the empty list's
    // count (8).
    const BitWriter plain = encode(fresh, nullptr);
    for (const std::uint64_t cause : {0ull, 1ull, 2ull, 255ull}) {
        BitWriter stream = head(plain, plain.bit_len() - 19);
        stream.push_bool(true); // destroyed
        stream.push_bool(true); // loss cause present
        checkpoint_write_u64_delta(stream, cause, 0);
        for (int i = 0; i < 4 + 4 + 1; ++i)
            stream.push_bool(false);
        stream.write_varint(0);
        const auto decoded = decode(stream, nullptr);
        if (cause <= 1) {
            ASSERT_TRUE(decoded.has_value()) << cause;
            EXPECT_TRUE(decoded->structure.destroyed);
            EXPECT_EQ(decoded->structure.loss_cause, cause == 1);
        } else {
            EXPECT_EQ(decoded.error(), CodecError::ValueOutOfRange) << cause;
        }
    }

    // The message list: the record up to its count, then a count or a message by hand.
    const BitWriter empty = encode(fresh, nullptr);
    const std::uint64_t before_list = empty.bit_len() - 8;
    BitWriter too_many = head(empty, before_list);
    too_many.write_varint(65);
    for (int i = 0; i < 65; ++i)
        ASSERT_TRUE(too_many.write_short_string("m").has_value());
    EXPECT_EQ(decode(too_many, nullptr).error(), CodecError::ValueOutOfRange);

    BitWriter bad_text = head(empty, before_list);
    bad_text.write_varint(1);
    ASSERT_TRUE(bad_text.write_bits(2, 8).has_value());
    ASSERT_TRUE(bad_text.write_bits(0xC3, 8).has_value());
    ASSERT_TRUE(bad_text.write_bits(0x28, 8).has_value());
    EXPECT_EQ(decode(bad_text, nullptr).error(), CodecError::InvalidUtf8);

    BitWriter sixty_four = head(empty, before_list);
    sixty_four.write_varint(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(sixty_four.write_short_string(std::to_string(i)).has_value());
    const auto full = decode(sixty_four, nullptr);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->messages.size(), 64u);
    EXPECT_EQ(full->messages[63], "63");
}

TEST(SystemsCodec, WriterRefusesWhatTheReaderWould) {
    AircraftSystems systems = aircraft_systems_new(1, {});
    systems.messages = {"fine", std::string(256, 'x')};
    BitWriter writer;
    EXPECT_EQ(checkpoint_write_aircraft_systems(systems, writer).error(),
              CodecError::StringTooLong);
    systems.messages = {"\xFF"};
    BitWriter other;
    EXPECT_EQ(checkpoint_write_aircraft_systems(systems, other).error(), CodecError::InvalidUtf8);

    // Whatever push_system_message kept is always writable.
    AircraftSystems pushed = aircraft_systems_new(1, {});
    push_system_message(pushed, std::string(254, 'a') + "\xE2\x82\xAC" + std::string(50, 'b'));
    const auto decoded = decode(encode(pushed, nullptr), nullptr);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->messages[0], std::string(254, 'a'));
}

} // namespace
