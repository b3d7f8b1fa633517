// Native code records of shape programs: recognised by their bytes, never executed.
#include "kerv_formats/shape.hpp"

#include "kerv_test_support/shape_program.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::shape;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::Resource;
using kerv_test_support::kShapeCodeBase;
using kerv_test_support::ShapeProgram;
using kerv_test_support::ShapeSpriteTables;
using kerv_test_support::ShapeStateGuard;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

ShapeProgram& triangle_vertices(ShapeProgram& program) {
    return program.vertex(0, 0, 0, 0).vertex(1, 100, 0, 0).vertex(2, 0, 100, 0);
}

struct Outcome {
    FormatResult<ShapeGeometry> geometry;
    ShapeChannels channels;
};

Outcome run(const ShapeProgram& program, bool scenery, bool reference,
            const ShapeOverrides& overrides = {},
            std::optional<std::uint64_t> digest = kSpriteRoutineDigest) {
    ShapeChannels channels;
    auto geometry =
        interpret_shape(program.module(), overrides, scenery, reference, channels, digest);
    return {std::move(geometry), std::move(channels)};
}

// The colour of each polygon drawn, in order.
std::vector<int> colours(const ShapeGeometry& geometry) {
    std::vector<int> out;
    for (const ShapePolygon& polygon : geometry.polygons)
        out.push_back(polygon.colours[0]);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Trampolines.

TEST(ShapeNative, TrampolineReturnsIntoTheProgram) {
    ShapeProgram program;
    program.header();
    triangle_vertices(program).native_jump("draw");
    program.polygon({.colour = 1, .slots = {0, 1, 2}});
    program.label("draw").polygon({.colour = 2, .slots = {0, 1, 2}}).ret();
    auto outcome = run(program, false, false);
    ASSERT_TRUE(outcome.geometry.has_value()) << outcome.geometry.error().text();
    EXPECT_EQ(colours(*outcome.geometry), std::vector<int>{2});
}

TEST(ShapeNative, TrampolineErrors) {
    struct Case {
        std::string name;
        std::function<void(ShapeProgram&)> native;
        std::string message;
    };
    const std::vector<Case> cases{
        {"none within 128 bytes",
         [](ShapeProgram& p) { p.native().bytes(Bytes(128, 0x90)).trampoline("end"); },
         "unsupported shape native reentry"},
        {"resume below the code base",
         [](ShapeProgram& p) { p.native().trampoline_to_address(kShapeCodeBase - 1); },
         "shape reentry underflow"},
        {"resume beyond CODE",
         [](ShapeProgram& p) { p.native().trampoline_to_address(kShapeCodeBase + 0x10000); },
         "shape reentry outside CODE"},
        {"native record at the end", [](ShapeProgram& p) { p.bytes({0xF0}); },
         "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeProgram program;
        program.header();
        c.native(program);
        program.label("end").ret();
        expect_invalid(run(program, false, false).geometry, c.message);
    }

    // Found at the last place the scan looks: 127 bytes on.
    ShapeProgram distant;
    distant.header();
    triangle_vertices(distant).native().bytes(Bytes(127, 0x90)).trampoline("end");
    distant.label("end").polygon({.slots = {0, 1, 2}}).ret();
    EXPECT_TRUE(run(distant, false, false).geometry.has_value());

    // The direct check of one trampoline.
    ShapeProgram direct;
    direct.bytes({0x68, 0, 0, 0, 0, 0x69, 0, 0, 0, 0, 0xC3, 0});
    const Bytes code = direct.code();
    expect_invalid(shape_reentry_offset(code, kShapeCodeBase, 0),
                   "invalid shape reentry trampoline");
    expect_invalid(shape_reentry_offset(code, kShapeCodeBase, 2), "resource truncated");
}

// ---------------------------------------------------------------------------------------------
// Loaded-count envelopes.

// Draws colour 1 when the arm is taken, colour 2 after either path.
ShapeProgram loaded_count_program(std::optional<std::uint8_t> threshold) {
    ShapeProgram program;
    program.header();
    triangle_vertices(program).loaded_count_call(3).loaded_count_envelope(threshold, "arm", "skip");
    program.label("skip").polygon({.colour = 2, .slots = {0, 1, 2}}).ret();
    program.label("arm").call("store").native_jump("skip");
    program.label("store").polygon({.colour = 1, .slots = {2, 1, 0}}).ret();
    return program;
}

TEST(ShapeNative, LoadedCountEnvelopes) {
    struct Case {
        std::optional<std::uint8_t> threshold;
        std::optional<std::int32_t> count;
        bool arm;
    };
    const std::vector<Case> cases{
        {2, 1, false},
        {2, 2, true},
        {2, std::numeric_limits<std::int32_t>::max(), true},
        {2, -5, false},
        {2, std::nullopt, false},
        {4, 3, false},
        {std::nullopt, 0, false},
        {std::nullopt, 1, true},
        {std::nullopt, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.threshold.value_or(0)) << " " << c.count.value_or(-99));
        ShapeOverrides overrides;
        if (c.count)
            overrides[loaded_count_key(3)] = *c.count;
        auto outcome = run(loaded_count_program(c.threshold), false, false, overrides);
        ASSERT_TRUE(outcome.geometry.has_value()) << outcome.geometry.error().text();
        EXPECT_EQ(colours(*outcome.geometry),
                  (c.arm ? std::vector<int>{1, 2} : std::vector<int>{2}));
        EXPECT_EQ(outcome.geometry->consulted_keys, std::set<std::uint64_t>{loaded_count_key(3)});
    }

    // Reference mode does not read the count: the bare envelope resolves as fully loaded.
    ShapeOverrides none{{loaded_count_key(3), 0}};
    auto reference = run(loaded_count_program(2), true, true, none);
    ASSERT_TRUE(reference.geometry.has_value()) << reference.geometry.error().text();
    EXPECT_EQ(colours(*reference.geometry), (std::vector<int>{1, 2}));
    EXPECT_TRUE(reference.geometry->consulted_keys.empty());
}

TEST(ShapeNative, BareLoadedCountRecordOnlyInReferenceMode) {
    ShapeProgram program;
    program.header();
    triangle_vertices(program).label("envelope").loaded_count_envelope(1, "arm", "skip");
    program.label("skip").polygon({.colour = 2, .slots = {0, 1, 2}}).ret();
    program.label("arm").call("store").native_jump("skip");
    program.label("store").polygon({.colour = 1, .slots = {2, 1, 0}}).ret();
    const Bytes module = program.module();
    auto scenery = shape_geometry(module);
    ASSERT_TRUE(scenery.has_value()) << scenery.error().text();
    EXPECT_EQ(colours(*scenery), (std::vector<int>{1, 2}));
    char message[64];
    std::snprintf(message, sizeof message, "unsupported SH opcode eb at %llx",
                  static_cast<unsigned long long>(kShapeCodeBase + program.offset_of("envelope")));
    expect_invalid(model_geometry(module), message);
}

TEST(ShapeNative, LoadedCountEnvelopeErrors) {
    ShapeProgram program;
    program.label("threshold").loaded_count_envelope(2, "arm", "skip");
    program.label("nonzero").loaded_count_envelope(std::nullopt, "arm", "skip");
    program.label("arm").call("arm").label("skip").ret();
    program.label("not_call").skipped(0x46, 2);
    Bytes code = program.code();
    const std::uint64_t threshold = program.offset_of("threshold");
    const std::uint64_t nonzero = program.offset_of("nonzero");
    const auto resolve = [&](const Bytes& bytes, std::uint64_t at, std::int32_t count) {
        return resolve_loaded_count_envelope(bytes, kShapeCodeBase, at, count);
    };
    EXPECT_EQ(resolve(code, threshold, 2), program.offset_of("arm"));
    EXPECT_EQ(resolve(code, threshold, 1), program.offset_of("skip"));
    EXPECT_EQ(resolve(code, nonzero, 0), program.offset_of("skip"));

    struct Mutation {
        std::uint64_t at;
        std::uint8_t value;
        std::uint64_t envelope;
        std::int32_t count;
        std::string message;
    };
    const std::vector<Mutation> mutations{
        {threshold + 3, 0x02, threshold, 2, "unreviewed loaded-count envelope"},
        // A threshold of 5 is not reviewed, and neither is what follows in its place.
        {threshold + 9, 5, threshold, 2, "unreviewed loaded-count comparison"},
        {nonzero + 10, 0x12, nonzero, 1, "unreviewed loaded-count comparison"},
        // The arm's trampoline resumes on a record other than a call.
        {threshold + 13, static_cast<std::uint8_t>(program.offset_of("not_call")), threshold, 2,
         "loaded-count arm does not reference drawing records"},
        {threshold + 12 + 15, 0xF1, threshold, 1,
         "loaded-count skip does not land in an f0 record"},
        {threshold + 12, 0x67, threshold, 2, "invalid shape reentry trampoline"},
    };
    for (const Mutation& m : mutations) {
        Bytes mutated = code;
        mutated[m.at] = m.value;
        expect_invalid(resolve(mutated, m.envelope, m.count), m.message);
    }
    const Bytes cut(code.begin(), code.begin() + 5);
    expect_invalid(resolve(cut, 0, 1), "resource truncated");
}

// ---------------------------------------------------------------------------------------------
// State guards.

// A guard routine that jumps past the first trampoline when taken: taken draws colour 2,
// not taken colour 1.
ShapeProgram guard_program(const ShapeStateGuard& guard, bool set_bit = false) {
    ShapeStateGuard jump = guard;
    jump.distance = 11;
    ShapeProgram program;
    program.header();
    triangle_vertices(program).state_guards(set_bit, {jump}, "not_taken").trampoline("taken");
    program.label("not_taken").polygon({.colour = 1, .slots = {0, 1, 2}}).ret();
    program.label("taken").polygon({.colour = 2, .slots = {0, 1, 2}}).ret();
    return program;
}

TEST(ShapeNative, StateGuardsCompareTheStateVariable) {
    constexpr std::uint32_t kVariable = 0x4A3F10;
    struct Case {
        std::uint8_t jump;
        std::int8_t value;
        std::optional<std::int32_t> state;
        bool taken;
    };
    const std::vector<Case> cases{
        {0x74, 3, 3, true},    {0x74, 3, 4, false},    {0x74, 0, std::nullopt, true},
        {0x75, 3, 3, false},   {0x75, 3, 65539, true}, {0x7D, -2, -2, true},
        {0x7D, -2, -3, false}, {0x7D, 5, 70000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.jump) << " " << int(c.value));
        ShapeOverrides overrides;
        if (c.state)
            overrides[kVariable] = *c.state;
        for (bool reference : {false, true}) {
            for (bool set_bit : {false, true}) {
                auto outcome = run(guard_program({kVariable, c.value, c.jump, 0}, set_bit), true,
                                   reference, overrides);
                ASSERT_TRUE(outcome.geometry.has_value()) << outcome.geometry.error().text();
                EXPECT_EQ(colours(*outcome.geometry), std::vector<int>{c.taken ? 2 : 1});
                EXPECT_EQ(outcome.geometry->consulted_keys, std::set<std::uint64_t>{kVariable});
            }
        }
    }
    expect_invalid(run(guard_program({kVariable, 0, 0x7C, 0}), false, false).geometry,
                   "unsupported shape state guard");
}

TEST(ShapeNative, TakenGuardsChainAndStayInCode) {
    // Two guards: the first, when taken, lands on the second.
    ShapeProgram chain;
    chain.header();
    triangle_vertices(chain).state_guards(false, {{0x100, 1, 0x74, 0}, {0x200, 1, 0x74, 11}},
                                          "one");
    chain.trampoline("two");
    chain.label("one").polygon({.colour = 1, .slots = {0, 1, 2}}).ret();
    chain.label("two").polygon({.colour = 2, .slots = {0, 1, 2}}).ret();
    auto both = run(chain, false, false, {{0x100, 1}, {0x200, 1}});
    ASSERT_TRUE(both.geometry.has_value()) << both.geometry.error().text();
    EXPECT_EQ(colours(*both.geometry), std::vector<int>{2});
    EXPECT_EQ(both.geometry->consulted_keys, (std::set<std::uint64_t>{0x100, 0x200}));
    auto first_only = run(chain, false, false, {{0x100, 1}});
    ASSERT_TRUE(first_only.geometry.has_value());
    EXPECT_EQ(colours(*first_only.geometry), std::vector<int>{1});

    ShapeProgram away;
    away.header();
    triangle_vertices(away).state_guards(false, {{0x100, 0, 0x74, -100}}, "end");
    away.label("end").polygon({.slots = {0, 1, 2}}).ret();
    expect_invalid(run(away, false, false).geometry, "shape branch out of range");
}

// ---------------------------------------------------------------------------------------------
// Low-memory envelope.

TEST(ShapeNative, LowMemoryEnvelopeTakesThePathOfAZeroFlag) {
    for (bool jump_record : {false, true}) {
        ShapeProgram program;
        program.header();
        triangle_vertices(program).low_memory_envelope(jump_record);
        program.polygon({.slots = {0, 1, 2}}).ret();
        auto outcome = run(program, true, false);
        ASSERT_TRUE(outcome.geometry.has_value()) << outcome.geometry.error().text();
        EXPECT_EQ(outcome.geometry->polygons.size(), 1u);
    }
    const auto envelope_at = [](ShapeProgram& program) {
        program.header();
        triangle_vertices(program);
        const std::size_t p = program.position();
        program.low_memory_envelope(false).polygon({.slots = {0, 1, 2}}).ret();
        return p;
    };
    struct Mutation {
        std::size_t at;
        std::uint8_t value;
    };
    // Jump distance, first trampoline's resume, second trampoline's resume, second routine.
    for (Mutation m : {Mutation{10, 14}, Mutation{12, 0x30}, Mutation{25, 0x40}, Mutation{30, 1}}) {
        ShapeProgram program;
        const std::size_t p = envelope_at(program);
        program.patch(p + m.at, {m.value});
        expect_invalid(run(program, false, false).geometry, "unreviewed low-memory envelope");
    }
}

// ---------------------------------------------------------------------------------------------
// Hardpoint angles and rotating antennas.

// A native routine that writes the rotation of the 0xC4 record "mount", whose callee places a
// triangle 100 units along x of the rotated frame.
template <class Routine> ShapeProgram rotation_program(Routine routine) {
    ShapeProgram program;
    program.header();
    routine(program);
    program.label("mount").transformed_call(0, 0, 0, "arm").ret();
    program.label("arm").transformed_call(100, 0, 0, "part").ret();
    program.label("part");
    triangle_vertices(program).polygon({.slots = {0, 1, 2}}).ret();
    return program;
}

TEST(ShapeNative, HardpointAngleRotatesTheResumedCall) {
    const ShapeProgram program =
        rotation_program([](ShapeProgram& p) { p.hardpoint_angle(6, std::nullopt, "mount"); });
    // A quarter turn moves the offset (100, 0, 0) to (about 0, -100, 0).
    auto outcome = run(program, false, false, {{hardpoint_angle_key(6), 16384}});
    ASSERT_TRUE(outcome.geometry.has_value()) << outcome.geometry.error().text();
    const ShapePoint origin = outcome.geometry->polygons[0].positions[0];
    EXPECT_NEAR(origin[0], 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(origin[1], -100.0f);
    EXPECT_EQ(origin[2], 0.0f);
    // The second vertex (100, 0, 0) of the rotated frame lies along -y.
    EXPECT_FLOAT_EQ(outcome.geometry->polygons[0].positions[1][1], -200.0f);
    EXPECT_EQ(outcome.channels.hardpoint_angles, (std::vector<HardpointAngle>{{6, 0}}));
    EXPECT_TRUE(outcome.geometry->consulted_keys.empty());

    // Only the low 16 bits count: 0x10000 + 16384 is the same quarter turn.
    auto wrapped = run(program, false, false, {{hardpoint_angle_key(6), 0x10000 + 16384}});
    ASSERT_TRUE(wrapped.geometry.has_value());
    EXPECT_EQ(wrapped.geometry->polygons, outcome.geometry->polygons);
}

TEST(ShapeNative, HardpointOffsetAloneInReferenceModeAndPairsKeptOnce) {
    // The routine is reached twice (two calls): its pair is listed once.
    ShapeProgram program;
    program.header().call("routine").call("routine").ret();
    program.label("routine").hardpoint_angle(2, -16384, "mount");
    program.label("mount").transformed_call(0, 0, 0, "arm").ret();
    program.label("arm").transformed_call(100, 0, 0, "part").ret();
    program.label("part");
    triangle_vertices(program).polygon({.slots = {0, 1, 2}}).ret();

    auto reference = run(program, true, true, {{hardpoint_angle_key(2), 16384}});
    ASSERT_TRUE(reference.geometry.has_value()) << reference.geometry.error().text();
    // -16384 alone: a quarter turn the other way, (0, +100, 0).
    EXPECT_FLOAT_EQ(reference.geometry->polygons[0].positions[0][1], 100.0f);
    EXPECT_EQ(reference.channels.hardpoint_angles, (std::vector<HardpointAngle>{{2, -16384}}));

    // With the override the angle and offset cancel.
    auto cancelled = run(program, false, false, {{hardpoint_angle_key(2), 16384}});
    ASSERT_TRUE(cancelled.geometry.has_value());
    EXPECT_EQ(cancelled.geometry->polygons[0].positions[0], (ShapePoint{100, 0, 0}));
}

TEST(ShapeNative, RotatingAntenna) {
    ShapeProgram program;
    program.header().call("routine").call("routine").ret();
    program.label("routine").rotating_antenna(4, "mount");
    program.label("mount").transformed_call(0, 0, 0, "arm").ret();
    program.label("arm").transformed_call(100, 0, 0, "part").ret();
    program.label("part");
    triangle_vertices(program).polygon({.slots = {0, 1, 2}}).ret();

    // Phase 1024 << 4 = 16384: a quarter turn.
    auto turned = run(program, false, false, {{kAntennaPhaseKey, 1024}});
    ASSERT_TRUE(turned.geometry.has_value()) << turned.geometry.error().text();
    EXPECT_FLOAT_EQ(turned.geometry->polygons[0].positions[0][1], -100.0f);
    EXPECT_EQ(turned.channels.antenna_shifts, (std::vector<std::uint8_t>{4, 4}));

    auto reference = run(program, true, true, {{kAntennaPhaseKey, 1024}});
    ASSERT_TRUE(reference.geometry.has_value());
    EXPECT_EQ(reference.geometry->polygons[0].positions[0], (ShapePoint{100, 0, 0}));
    EXPECT_EQ(reference.channels.antenna_shifts, (std::vector<std::uint8_t>{4, 4}));

    auto channels = shape_channels(program.module());
    ASSERT_TRUE(channels.has_value());
    EXPECT_EQ(channels->antenna_shifts, (std::vector<std::uint8_t>{4, 4}));
}

TEST(ShapeNative, RotationWritesMustLandOnTheResumedCall) {
    struct Case {
        std::string name;
        std::function<void(ShapeProgram&)> routine;
        std::size_t patch_at; // from the routine's start
        std::uint8_t value;
        std::string message;
    };
    const auto hardpoint = [](ShapeProgram& p) { p.hardpoint_angle(1, std::nullopt, "mount"); };
    const auto with_offset = [](ShapeProgram& p) { p.hardpoint_angle(1, 5, "mount"); };
    const auto antenna = [](ShapeProgram& p) { p.rotating_antenna(3, "mount"); };
    const std::vector<Case> cases{
        {"displacement", hardpoint, 10, 0x55,
         "hardpoint angle does not write the resumed c4 rotation"},
        {"store", hardpoint, 33, 0x07, "unreviewed hardpoint-angle write"},
        {"store after offset", with_offset, 37, 0x07, "unreviewed hardpoint-angle write"},
        {"resume trampoline", with_offset, 38, 0x67, "invalid shape reentry trampoline"},
        {"antenna displacement", antenna, 10, 0x55,
         "rotating antenna does not write the resumed c4 rotation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeProgram program = rotation_program(c.routine);
        program.patch(14 + c.patch_at, {c.value});
        ShapeChannels channels;
        expect_invalid(interpret_shape(program.module(), {}, false, false, channels), c.message);
    }

    // The resumed record must be a 0xC4 record.
    ShapeProgram not_c4;
    not_c4.header().hardpoint_angle(1, std::nullopt, "mount");
    not_c4.label("mount").skipped(0x46, 2).ret();
    expect_invalid(run(not_c4, false, false).geometry,
                   "hardpoint angle does not write the resumed c4 rotation");

    // A hardpoint routine whose trampoline does not resume right after it is not recognised as
    // one and goes on to the generic reentry.
    ShapeProgram other =
        rotation_program([](ShapeProgram& p) { p.hardpoint_angle(1, std::nullopt, "mount"); });
    const auto mount = static_cast<std::uint32_t>(kShapeCodeBase + other.offset_of("mount"));
    other.patch(14 + 20,
                {static_cast<std::uint8_t>(mount), static_cast<std::uint8_t>(mount >> 8),
                 static_cast<std::uint8_t>(mount >> 16), static_cast<std::uint8_t>(mount >> 24)});
    auto generic = run(other, false, false);
    ASSERT_TRUE(generic.geometry.has_value()) << generic.geometry.error().text();
    EXPECT_TRUE(generic.channels.hardpoint_angles.empty());
}

// ---------------------------------------------------------------------------------------------
// Sprite frame envelope.

ShapeSpriteTables sprite_tables() {
    ShapeSpriteTables tables;
    for (std::uint32_t f = 0; f < 11; ++f) {
        tables.sizes[f] = 100 + f;
        tables.u_starts[f] = 16 * f;
        tables.u_widths[f] = 10 + f;
    }
    return tables;
}

ShapeProgram sprite_program() {
    ShapeProgram program;
    program.header().texture("EXPLODE").call("sprite").ret();
    program.label("sprite").sprite_frame(sprite_tables(), 7, 40);
    return program;
}

std::uint64_t sprite_digest(const ShapeProgram& program) {
    const Bytes code = program.code();
    const std::size_t p = program.offset_of("sprite");
    return sprite_routine_fingerprint(std::span<const std::uint8_t, kSpriteRoutineBytes>(
        code.data() + p + 2, kSpriteRoutineBytes));
}

TEST(ShapeNative, SpriteFrameSelectsSizeAndQuad) {
    const ShapeProgram program = sprite_program();
    const std::uint64_t digest = sprite_digest(program);
    const std::size_t p = program.offset_of("sprite");
    struct Case {
        std::uint32_t frame, row;
    };
    for (Case c : {Case{0, 0}, Case{3, 2}, Case{10, 5}}) {
        const auto selector = static_cast<std::int32_t>(c.frame << 16 | c.row);
        auto outcome = run(program, false, false, {{kSpriteSelectorKey, selector}}, digest);
        ASSERT_TRUE(outcome.geometry.has_value()) << outcome.geometry.error().text();
        ASSERT_EQ(outcome.geometry->billboards.size(), 1u);
        const ShapeBillboard& b = outcome.geometry->billboards[0];
        const float left = static_cast<float>(16 * c.frame + 1);
        const float right = static_cast<float>(16 * c.frame + 10 + c.frame - 1);
        const float v_near = static_cast<float>(469 - 79 * static_cast<int>(c.row));
        const float v_far = static_cast<float>(411 - 79 * static_cast<int>(c.row));
        EXPECT_EQ(b.size, static_cast<float>(100 + c.frame));
        EXPECT_EQ(b.height, 40.0f);
        EXPECT_TRUE(b.has_uv);
        EXPECT_EQ(b.uv, (std::array<ShapeUv, 4>{
                            {{left, v_far}, {left, v_near}, {right, v_near}, {right, v_far}}}));
        EXPECT_EQ(b.texture, "EXPLODE");
        EXPECT_EQ(b.address, kShapeCodeBase + p + 249);
        EXPECT_EQ(outcome.geometry->consulted_keys, std::set<std::uint64_t>{kSpriteSelectorKey});
    }

    // Reference mode draws frame 0 of row 0 and consults nothing.
    auto reference = run(program, true, true, {{kSpriteSelectorKey, 0x30002}}, digest);
    ASSERT_TRUE(reference.geometry.has_value()) << reference.geometry.error().text();
    EXPECT_EQ(reference.geometry->billboards[0].size, 100.0f);
    EXPECT_TRUE(reference.geometry->consulted_keys.empty());

    for (std::int32_t selector : {0xB0000, 0xA0006, 0x7FFFFFFF, -1}) {
        expect_invalid(
            run(program, false, false, {{kSpriteSelectorKey, selector}}, digest).geometry,
            "sprite frame outside its tables");
    }
}

TEST(ShapeNative, UnreviewedSpriteRoutinesAreRefused) {
    const ShapeProgram program = sprite_program();
    const std::uint64_t digest = sprite_digest(program);
    // No digest entered, or one that does not match.
    expect_invalid(run(program, false, false).geometry, "unreviewed sprite frame envelope");
    expect_invalid(run(program, false, false, {}, digest ^ 1).geometry,
                   "unreviewed sprite frame envelope");

    // Relocated addresses do not take part in the fingerprint; other bytes do.
    const std::size_t p = program.offset_of("sprite");
    ShapeProgram relocated = sprite_program();
    relocated.patch(p + 2 + 4, {0xAB});
    relocated.patch(p + 2 + 213, {0xCD});
    EXPECT_TRUE(run(relocated, false, false, {}, digest).geometry.has_value());
    ShapeProgram changed = sprite_program();
    changed.patch(p + 2 + 100, {0xEF});
    expect_invalid(run(changed, false, false, {}, digest).geometry,
                   "unreviewed sprite frame envelope");

    // A matching routine whose sprite records are not where it resumes.
    ShapeProgram moved = sprite_program();
    moved.patch(p + 229, {0xE6});
    expect_invalid(run(moved, false, false, {}, digest).geometry,
                   "sprite frame envelope does not resume on its sprite");
    ShapeProgram resumes_elsewhere = sprite_program();
    resumes_elsewhere.patch(p + 209, {0x00});
    const std::uint64_t elsewhere_digest = sprite_digest(resumes_elsewhere);
    expect_invalid(run(resumes_elsewhere, false, false, {}, elsewhere_digest).geometry,
                   "sprite frame envelope does not resume on its sprite");
}

} // namespace
