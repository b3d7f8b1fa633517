#include "kerv_sim/native/runways.hpp"

#include "kerv_codec/bits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kerv_sim::native::runways;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kHalfPi = 1.5707963267948966;

AirfieldObject object_at(std::uint32_t id, std::string file = "RUNWAY.OT") {
    AirfieldObject object;
    object.id = id;
    object.points = 100;
    object.name = "object";
    object.file = std::move(file);
    object.box.center = {0, 0, 0};
    object.box.half = {10, 5, 10};
    return object;
}

// A north-south runway centred on (cx, cz), level at `elevation`.
Runway runway_at(std::uint32_t object, double cx, double cz, double length = 6000,
                 double elevation = 100) {
    Runway runway;
    runway.object = object;
    runway.airport = 1;
    runway.name = "runway";
    runway.surface.center = {cx, elevation, cz};
    runway.surface.half = {75, 1, length / 2};
    runway.approach_center = {cx, elevation, cz};
    runway.elevation_ft = elevation;
    runway.heading = 0;
    runway.length_ft = length;
    return runway;
}

RunwaySet two_runway_set() {
    RunwaySet set;
    set.objects = {object_at(10), object_at(20), object_at(30)};
    set.runways = {runway_at(10, 0, 0), runway_at(20, 1000, 0, 1999)};
    set.airports = {Airport{1, {10, 20}}};
    set.aliases = {{30, 10}, {7, 1}};
    return set;
}

// ---------------------------------------------------------------------------------------------
// Validation and lookups

TEST(RunwaySetValidation, RefusesTheFirstBadObjectOrRunway) {
    const std::string bad_object = "invalid or duplicate static object";
    const std::string bad_runway = "runway references invalid object";
    struct Case {
        const char* what;
        std::function<void(RunwaySet&)> spoil;
        std::string expected; // empty: valid
    };
    const std::vector<Case> cases = {
        {"intact", [](RunwaySet&) {}, ""},
        {"negative zero further value",
         [](RunwaySet& s) {
             s.objects[0].further = {-0.0, 0};
         },
         ""},
        {"zero id", [](RunwaySet& s) { s.objects[0].id = 0; }, bad_object},
        {"duplicate id", [](RunwaySet& s) { s.objects[1].id = 10; }, bad_object},
        {"no points", [](RunwaySet& s) { s.objects[2].points = 0; }, bad_object},
        {"zero half", [](RunwaySet& s) { s.objects[0].box.half[1] = 0; }, bad_object},
        {"NaN centre", [](RunwaySet& s) { s.objects[0].box.center[2] = kNaN; }, bad_object},
        {"infinite bank", [](RunwaySet& s) { s.objects[0].box.bank = kInf; }, bad_object},
        {"negative further", [](RunwaySet& s) { s.objects[0].further[1] = -1; }, bad_object},
        {"NaN further", [](RunwaySet& s) { s.objects[0].further[0] = kNaN; }, bad_object},
        {"object before runway",
         [](RunwaySet& s) {
             s.objects[0].points = -1;
             s.runways[0].object = 99;
         },
         bad_object},
        {"unknown object", [](RunwaySet& s) { s.runways[1].object = 99; }, bad_runway},
        {"alias is not an object", [](RunwaySet& s) { s.runways[1].object = 7; }, bad_runway},
        {"no objects", [](RunwaySet& s) { s.objects.clear(); }, bad_runway},
        {"zero length", [](RunwaySet& s) { s.runways[0].length_ft = 0; }, bad_runway},
        {"NaN heading", [](RunwaySet& s) { s.runways[0].heading = kNaN; }, bad_runway},
        {"NaN elevation", [](RunwaySet& s) { s.runways[0].elevation_ft = kNaN; }, bad_runway},
        {"flat surface", [](RunwaySet& s) { s.runways[0].surface.half[1] = 0; }, bad_runway},
        {"NaN surface pitch", [](RunwaySet& s) { s.runways[0].surface.pitch = kNaN; }, bad_runway},
        {"approach centre not examined",
         [](RunwaySet& s) { s.runways[0].approach_center[0] = kNaN; }, ""},
    };
    for (const Case& c : cases) {
        RunwaySet set = two_runway_set();
        c.spoil(set);
        const auto result = validate_static_objects(set);
        EXPECT_EQ(result.has_value() ? std::string() : result.error(), c.expected) << c.what;
    }
}

TEST(RunwaySetLookups, ResolveAliasesAndJudgeLength) {
    RunwaySet set = two_runway_set();
    EXPECT_EQ(resolve_runway_alias(set, 30), 10u);
    EXPECT_EQ(resolve_runway_alias(set, 20), 20u);

    const RunwayLookup through_alias = runway_by_id(set, 30);
    ASSERT_NE(through_alias.runway, nullptr);
    EXPECT_EQ(through_alias.runway->object, 10u);
    EXPECT_EQ(through_alias.resolved, 10u);
    const RunwayLookup missing = runway_by_id(set, 55);
    EXPECT_EQ(missing.runway, nullptr);
    EXPECT_EQ(missing.resolved, 55u);

    ASSERT_NE(airport_by_id(set, 7), nullptr); // alias 7 -> airport 1
    EXPECT_EQ(airport_by_id(set, 2), nullptr);

    EXPECT_FALSE(is_runway_short(set, 10)); // 6000 ft
    EXPECT_FALSE(is_runway_short(set, 30));
    EXPECT_TRUE(is_runway_short(set, 20)); // 1999 ft
    EXPECT_FALSE(is_runway_short(set, 55));

    set.runways[0].length_ft = 2000;
    struct Case {
        std::vector<std::uint32_t> listed;
        bool all_short;
    };
    const std::vector<Case> cases = {
        {{20}, true},      {{55, 20, 56}, true}, {{20, 10}, false}, // 1999 and exactly 2000 ft
        {{10, 20}, false}, {{55, 56}, false},                       // names no runway
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(airport_all_runways_short(set, Airport{1, c.listed}), c.all_short)
            << c.listed.size();
    }
}

TEST(RunwaySetLookups, DirtStripByLastPathComponent) {
    struct Case {
        const char* file;
        bool dirt;
    };
    const std::vector<Case> cases = {
        {"dtstrp.ot", true},         {"DTSTRP.OT", true},        {"objects/DtStrp.Ot", true},
        {"a\\b/c\\dtstrp.ot", true}, {"dtstrp.ott", false},      {"xdtstrp.ot", false},
        {"dtstrp.ot/", false},       {"dtstrp.ot/other", false}, {"", false},
    };
    for (const Case& c : cases) {
        RunwaySet set;
        set.objects = {object_at(5, c.file)};
        set.aliases = {{6, 5}};
        EXPECT_EQ(is_dirt_strip(set, 5), c.dirt) << c.file;
        EXPECT_FALSE(is_dirt_strip(set, 6)) << "aliases are not followed";
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(RunwayGeometry, HeightAtPrefersTheSmallerObjectIdWhereRunwaysOverlap) {
    RunwaySet set;
    set.objects = {object_at(9), object_at(4)};
    set.runways = {runway_at(9, 0, 0, 6000, 300), runway_at(4, 0, 0, 6000, 200)};
    for (int order = 0; order < 2; ++order) {
        const auto hit = runway_height_at(set, 10, 100);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->object, 4u);
        EXPECT_DOUBLE_EQ(hit->height, 200);
        std::swap(set.runways[0], set.runways[1]);
    }
    // On the rectangle's edge counts; just past it does not.
    EXPECT_TRUE(runway_height_at(set, 75, 0).has_value());
    EXPECT_TRUE(runway_height_at(set, 0, -3000).has_value());
    EXPECT_FALSE(runway_height_at(set, 75.001, 0).has_value());
    EXPECT_FALSE(runway_height_at(set, 0, 3000.01).has_value());
}

TEST(RunwayGeometry, SurfaceHeightFollowsATiltedSlab) {
    // Heading east, nose up: the surface rises towards +x.
    Runway runway = runway_at(1, 0, 0, 4000, 100);
    runway.heading = kHalfPi;
    runway.surface.heading = kHalfPi;
    runway.surface.pitch = std::atan(0.01);
    RunwaySet set;
    set.objects = {object_at(1)};
    set.runways = {runway};

    const auto at = runway_surface_height(runway, 1000, 0);
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(*at, 110, 1e-9);
    const auto hit = runway_height_at(set, -1000, 50);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->height, 90, 1e-9);
    EXPECT_FALSE(runway_height_at(set, 0, 100).has_value()); // 75 ft half width, turned

    const auto footprint = runway_footprint(runway);
    ASSERT_TRUE(footprint.has_value());
    EXPECT_NEAR(footprint->minimum[0], -2001, 1e-9);
    EXPECT_NEAR(footprint->maximum[0], 2001, 1e-9);
    EXPECT_NEAR(footprint->minimum[1], -76, 1e-9);
    EXPECT_NEAR(footprint->maximum[1], 76, 1e-9);
    EXPECT_NEAR(footprint->highest, 120, 1e-6);

    runway.surface.bank = kHalfPi; // on its side
    set.runways = {runway};
    EXPECT_FALSE(runway_surface_height(runway, 0, 0).has_value());
    EXPECT_FALSE(runway_footprint(runway).has_value());
    EXPECT_FALSE(runway_height_at(set, 0, 0).has_value());
}

TEST(RunwayGeometry, DepartureAimAndGlidePath) {
    const Runway long_runway = runway_at(1, 0, 0, 6000, 100);
    const DeparturePoint departure = runway_departure_point(long_runway);
    EXPECT_NEAR(departure.point[0], 0, 1e-9);
    EXPECT_DOUBLE_EQ(departure.point[1], 100);
    EXPECT_NEAR(departure.point[2], -2900, 1e-9);
    EXPECT_EQ(departure.heading, 0);
    EXPECT_NEAR(runway_departure_point(runway_at(1, 0, 0, 1000)).point[2], -450, 1e-9);

    const Vec3 near_aim = runway_aim_point(long_runway, ApproachEnd::Near);
    EXPECT_NEAR(near_aim[2], -2000, 1e-9);
    EXPECT_DOUBLE_EQ(near_aim[1], 100);
    const Vec3 far_aim = runway_aim_point(long_runway, ApproachEnd::Far);
    EXPECT_NEAR(far_aim[0], 0, 1e-9);
    EXPECT_NEAR(far_aim[2], 2000, 1e-9);
    EXPECT_NEAR(runway_landing_heading(long_runway, ApproachEnd::Far), 3.141592653589793, 1e-15);
    Runway west = long_runway;
    west.heading = 4.0;
    EXPECT_NEAR(runway_landing_heading(west, ApproachEnd::Far), 4.0 - 3.141592653589793, 1e-12);

    EXPECT_EQ(threshold_crossing_height(), 52.40777928304121);
    EXPECT_EQ(glide_path_height(0), threshold_crossing_height());
    EXPECT_EQ(glide_path_height(-1000), 0);
    EXPECT_EQ(glide_path_height(-5000), 0);
    EXPECT_NEAR(glide_path_height(9000), 524.0777928304121, 1e-9);
}

TEST(RunwayGeometry, ApproachToRunwayEnd) {
    const Runway runway = runway_at(1, 0, 0, 6000, 100); // Near end (0, -3000), Far (0, 3000)
    struct Case {
        const char* what;
        ApproachPose pose;
        ApproachEnd end;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"on final to Near", {{50, 600, -13000}, {0, -10, 200}}, ApproachEnd::Near, true},
        {"on final to Far", {{0, 600, 13000}, {0, 0, -200}}, ApproachEnd::Far, true},
        {"flying away", {{0, 600, -13000}, {0, 0, -200}}, ApproachEnd::Near, false},
        {"crossing at 60 degrees", {{0, 600, -13000}, {173, 0, 100}}, ApproachEnd::Near, false},
        {"too high", {{0, 4101, -13000}, {0, 0, 200}}, ApproachEnd::Near, false},
        {"beyond five miles", {{0, 600, -33400}, {0, 0, 200}}, ApproachEnd::Near, false},
        {"at the threshold", {{0, 100, -3000}, {0, 0, 200}}, ApproachEnd::Near, false},
        {"standing still", {{0, 600, -13000}, {0, 0, 0}}, ApproachEnd::Near, false},
        {"NaN position", {{kNaN, 600, -13000}, {0, 0, 200}}, ApproachEnd::Near, false},
        {"infinite velocity", {{0, 600, -13000}, {0, 0, kInf}}, ApproachEnd::Near, false},
    };
    for (const Case& c : cases) {
        const auto approach = approach_to_runway_end(c.pose, runway, c.end);
        EXPECT_EQ(approach.has_value(), c.accepted) << c.what;
    }
    const auto final_leg =
        approach_to_runway_end({{50, 600, -13000}, {0, -10, 200}}, runway, ApproachEnd::Near);
    ASSERT_TRUE(final_leg.has_value());
    EXPECT_NEAR(final_leg->offset[0], 50, 1e-9);
    EXPECT_NEAR(final_leg->offset[1], -10000, 1e-9);
    EXPECT_NEAR(final_leg->to_go_ft, 10000, 1e-9);
    EXPECT_NEAR(final_leg->distance_ft, std::sqrt(50.0 * 50 + 1e8), 1e-9);
}

TEST(BoxGeometry, TopHeight) {
    OrientedBox box;
    box.center = {100, 20, 100};
    box.half = {30, 20, 50};
    box.heading = kHalfPi; // long axis east-west
    EXPECT_NEAR(box_top_height(box, 140, 110, 10, 8).value_or(kNaN), 40, 1e-9);
    EXPECT_FALSE(box_top_height(box, 100, 140, 10, 8).has_value());  // beyond the 30 ft half
    EXPECT_FALSE(box_top_height(box, 100, 100, 10, 31).has_value()); // narrower than asked
    EXPECT_FALSE(box_top_height(box, 1000, 100, 10, 8).has_value());

    box.pitch = std::atan(0.2); // about 11.3 degrees
    EXPECT_FALSE(box_top_height(box, 100, 100, 10, 8).has_value());
    const auto sloped = box_top_height(box, 110, 100, 12, 8);
    ASSERT_TRUE(sloped.has_value());
    const double top_center_y = 20 + 20 * std::cos(std::atan(0.2));
    const double top_center_x = 100 - 20 * std::sin(std::atan(0.2));
    EXPECT_NEAR(*sloped, top_center_y + 0.2 * (110 - top_center_x), 1e-9);

    box.pitch = kHalfPi; // a wall: no top, whatever the slope limit
    EXPECT_FALSE(box_top_height(box, 100, 100, 180, 8).has_value());
}

TEST(BoxGeometry, SegmentEntryFraction) {
    OrientedBox box;
    box.center = {0, 0, 0};
    box.half = {10, 10, 10};
    box.heading = 0.3;
    box.pitch = 0.2;
    box.bank = -0.1;
    EXPECT_EQ(segment_hits_oriented_box(box, {1, 1, 1}, {-2, 2, 0}), 0.0);

    OrientedBox level;
    level.center = {0, 0, 0};
    level.half = {10, 10, 10};
    struct Case {
        const char* what;
        Vec3 a, b;
        std::optional<double> t;
    };
    const std::vector<Case> cases = {
        {"through", {-30, 0, 0}, {30, 0, 0}, 1.0 / 3.0},
        {"reverse", {30, 5, 5}, {-30, 5, 5}, 1.0 / 3.0},
        {"stops short", {-30, 0, 0}, {-11, 0, 0}, std::nullopt},
        {"ends on the face", {-30, 0, 0}, {-10, 0, 0}, 1.0},
        {"parallel outside", {-30, 11, 0}, {30, 11, 0}, std::nullopt},
        {"diagonal miss", {-30, 0, 60}, {30, 0, 0}, std::nullopt},
        {"a point inside", {1, 2, 3}, {1, 2, 3}, 0.0},
        {"a point outside", {1, 20, 3}, {1, 20, 3}, std::nullopt},
        {"NaN start", {kNaN, 0, 0}, {30, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = segment_hits_oriented_box(level, c.a, c.b);
        ASSERT_EQ(t.has_value(), c.t.has_value()) << c.what;
        if (t.has_value()) {
            EXPECT_NEAR(*t, *c.t, 1e-12) << c.what;
        }
    }
}

TEST(LandingChoice, NearestUsableEnd) {
    RunwaySet set;
    set.objects = {object_at(10), object_at(20), object_at(30), object_at(40), object_at(50)};
    set.runways = {runway_at(20, -1000, 0), runway_at(10, 1000, 0), runway_at(30, 0, 9000, 1999),
                   runway_at(40, 0, -9000)};
    set.aliases = {{50, 40}};
    set.airports = {Airport{1, {20, 10, 30, 99}}, Airport{2, {50}}, Airport{3, {}}};
    std::map<std::uint32_t, std::int32_t> points = {{10, 1}, {20, 1}, {30, 1}, {50, 1}, {99, 1}};

    // Midway between the two runways, level with their Near ends: the smaller listed id wins.
    EXPECT_EQ(choose_landing_runway(points, set, 0, -3000, 1),
              (LandingChoice{10, ApproachEnd::Near}));
    // Midway between a runway's ends: Near.
    EXPECT_EQ(choose_landing_runway(points, set, 1000, 0, 1),
              (LandingChoice{10, ApproachEnd::Near}));
    EXPECT_EQ(choose_landing_runway(points, set, -1000, 2900, 1),
              (LandingChoice{20, ApproachEnd::Far}));
    // The short runway is never chosen, however near.
    EXPECT_EQ(choose_landing_runway(points, set, 0, 9000, 1),
              (LandingChoice{10, ApproachEnd::Far}));
    // A destroyed or unlisted object is skipped.
    points[10] = 0;
    EXPECT_EQ(choose_landing_runway(points, set, 1000, 0, 1),
              (LandingChoice{20, ApproachEnd::Near}));
    points.erase(20);
    EXPECT_FALSE(choose_landing_runway(points, set, 1000, 0, 1).has_value());
    // An alias is returned as listed.
    EXPECT_EQ(choose_landing_runway(points, set, 0, 0, 2), (LandingChoice{50, ApproachEnd::Far}));
    EXPECT_FALSE(choose_landing_runway(points, set, 0, 0, 3).has_value());
    EXPECT_FALSE(choose_landing_runway(points, set, 0, 0, 4).has_value());
    EXPECT_FALSE(choose_landing_runway({}, set, 0, 0, 2).has_value());
}

// ---------------------------------------------------------------------------------------------
// Airport state

TEST(AirportState, NewAndResetBuildPointsOrLeaveTheStateAlone) {
    const RunwaySet set = two_runway_set();
    auto made = airport_state_new(set);
    ASSERT_TRUE(made.has_value());
    const std::map<std::uint32_t, std::int32_t> intact = {{10, 100}, {20, 100}, {30, 100}};
    EXPECT_EQ(made->points, intact);

    AirportState state = *made;
    state.selected = 1;
    state.reply = TowerReply{TowerReply::Selected{1}};
    state.points[10] = 0;
    state.destroyed = {10};
    state.clearance = Clearance{1, 20, ApproachEnd::Far};
    state.landing_ticks = 7;
    const AirportState before = state;

    RunwaySet broken = set;
    broken.objects[1].id = 10;
    EXPECT_EQ(reset_airport_state(state, broken).error(), "invalid or duplicate static object");
    EXPECT_EQ(state, before);
    EXPECT_FALSE(airport_state_new(broken).has_value());

    ASSERT_TRUE(reset_airport_state(state, set).has_value());
    EXPECT_EQ(state, *made);
}

class LandingRule : public ::testing::Test {
protected:
    void SetUp() override {
        set = two_runway_set();
        state = airport_state_new(set).value();
        state.clearance = Clearance{1, 30, ApproachEnd::Near}; // listed through alias 30 -> 10
    }

    static LandingSample stopped() {
        LandingSample sample;
        sample.position = {10, 100, 500};
        sample.ground_speed_fps = 50.63;
        sample.on_runway_ground = true;
        sample.alive = true;
        return sample;
    }

    RunwaySet set;
    AirportState state;
};

TEST_F(LandingRule, TheTwoHundredFortiethTickCompletesTheLanding) {
    for (int tick = 1; tick < 240; ++tick)
        ASSERT_TRUE(airport_state_update(state, set, stopped()).empty()) << tick;
    EXPECT_EQ(state.landing_ticks, 239);
    ASSERT_TRUE(state.clearance.has_value());

    const auto events = airport_state_update(state, set, stopped());
    const std::vector<TowerEvent> landed = {TowerEvent{TowerEvent::LandingComplete{1, 30}}};
    EXPECT_EQ(events, landed);
    EXPECT_FALSE(state.clearance.has_value());
    EXPECT_EQ(state.landing_ticks, 0);
    EXPECT_EQ(state.reply, (TowerReply{TowerReply::Landed{1, 30}}));

    // Without a clearance nothing counts.
    EXPECT_TRUE(airport_state_update(state, set, stopped()).empty());
    EXPECT_EQ(state.landing_ticks, 0);
}

TEST_F(LandingRule, AnyTickThatDoesNotQualifyRestartsTheCount) {
    struct Case {
        const char* what;
        std::function<void(LandingSample&)> spoil;
    };
    const std::vector<Case> cases = {
        {"30 knots", [](LandingSample& s) { s.ground_speed_fps = kLandingSpeedFps; }},
        {"airborne", [](LandingSample& s) { s.on_runway_ground = false; }},
        {"dead", [](LandingSample& s) { s.alive = false; }},
        {"beside the runway", [](LandingSample& s) { s.position[0] = 76; }},
        {"on the other runway", [](LandingSample& s) { s.position[0] = 1000; }},
    };
    for (const Case& c : cases) {
        state.landing_ticks = 0;
        for (int tick = 0; tick < 200; ++tick)
            airport_state_update(state, set, stopped());
        LandingSample sample = stopped();
        c.spoil(sample);
        EXPECT_TRUE(airport_state_update(state, set, sample).empty()) << c.what;
        EXPECT_EQ(state.landing_ticks, 0) << c.what;
        EXPECT_TRUE(state.clearance.has_value()) << c.what;
    }
}

TEST_F(LandingRule, ALostRunwayEndsOrSuspendsTheClearance) {
    state.landing_ticks = 100;
    state.points[30] = 0;
    const std::vector<TowerEvent> invalidated = {TowerEvent{TowerEvent::ClearanceInvalidated{30}}};
    EXPECT_EQ(airport_state_update(state, set, stopped()), invalidated);
    EXPECT_FALSE(state.clearance.has_value());
    EXPECT_EQ(state.landing_ticks, 0);

    state.clearance = Clearance{1, 30, ApproachEnd::Near};
    state.points.erase(30);
    EXPECT_EQ(airport_state_update(state, set, stopped()), invalidated);

    // Intact object without a runway: the clearance stays, the count does not.
    state.clearance = Clearance{1, 40, ApproachEnd::Near};
    state.points[40] = 5;
    state.landing_ticks = 100;
    EXPECT_TRUE(airport_state_update(state, set, stopped()).empty());
    EXPECT_TRUE(state.clearance.has_value());
    EXPECT_EQ(state.landing_ticks, 0);
}

TEST(AirportState, PostedRepliesAreKeptAsCopies) {
    AirportState state;
    TowerReply inner{TowerReply::Declined{std::nullopt, DeclineReason::Hostile}};
    TowerReply repeated{TowerReply::Repeated{inner}};
    const auto events = post_tower_reply(state, repeated);
    const std::vector<TowerEvent> expected = {TowerEvent{TowerEvent::Reply{repeated}}};
    EXPECT_EQ(events, expected);
    std::get<TowerReply::Repeated>(repeated.value).inner->value = TowerReply::Selected{3};
    ASSERT_TRUE(state.reply.has_value());
    EXPECT_EQ(*state.reply, (TowerReply{TowerReply::Repeated{inner}}));
}

// ---------------------------------------------------------------------------------------------
// Checkpoint coding

using kerv_codec::bits::checkpoint_write_u64_delta;
using kerv_sim::checkpoint::BitReader;
using kerv_sim::checkpoint::BitWriter;
using kerv_sim::checkpoint::CheckpointError;
using kerv_sim::checkpoint::CheckpointResult;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const BitWriter& writer) {
    const auto span = writer.bytes();
    return {span.begin(), span.end()};
}

Bytes encode_reply(const TowerReply& reply) {
    BitWriter writer;
    EXPECT_TRUE(encode_tower_reply(reply, writer).has_value());
    return bytes_of(writer);
}

CheckpointResult<TowerReply> decode_reply(const Bytes& bytes) {
    BitReader reader(bytes);
    return decode_tower_reply(reader);
}

TowerReply repeated(TowerReply inner, int times) {
    for (int i = 0; i < times; ++i)
        inner = TowerReply{TowerReply::Repeated{std::move(inner)}};
    return inner;
}

TEST(TowerReplyCodec, WritesTheTagThenTheFieldsAgainstZero) {
    struct Case {
        const char* what;
        TowerReply reply;
        std::function<void(BitWriter&)> expected;
    };
    const std::vector<Case> cases = {
        {"selected airport 0", TowerReply{TowerReply::Selected{0}},
         [](BitWriter& w) {
             w.write_varint(0);
             w.push_bool(false);
         }},
        {"cleared", TowerReply{TowerReply::Cleared{7, 0xFFFFFFFFu, ApproachEnd::Far}},
         [](BitWriter& w) {
             w.write_varint(1);
             checkpoint_write_u64_delta(w, 7, 0);
             checkpoint_write_u64_delta(w, 0xFFFFFFFFu, 0);
             w.write_varint(1);
         }},
        {"landed", TowerReply{TowerReply::Landed{3, 4}},
         [](BitWriter& w) {
             w.write_varint(2);
             checkpoint_write_u64_delta(w, 3, 0);
             checkpoint_write_u64_delta(w, 4, 0);
         }},
        {"declined without airport",
         TowerReply{TowerReply::Declined{std::nullopt, DeclineReason::RunwayDisabled}},
         [](BitWriter& w) {
             w.write_varint(3);
             w.push_bool(false);
             w.write_varint(5);
         }},
        {"declined with airport", TowerReply{TowerReply::Declined{9, DeclineReason::NoAirport}},
         [](BitWriter& w) {
             w.write_varint(3);
             w.push_bool(true);
             checkpoint_write_u64_delta(w, 9, 0);
             w.write_varint(0);
         }},
        {"twice repeated cancel", repeated(TowerReply{TowerReply::Cancelled{2}}, 2),
         [](BitWriter& w) {
             w.write_varint(4);
             w.write_varint(4);
             w.write_varint(5);
             w.push_bool(true);
             checkpoint_write_u64_delta(w, 2, 0);
         }},
    };
    for (const Case& c : cases) {
        BitWriter expected;
        c.expected(expected);
        const Bytes bytes = encode_reply(c.reply);
        EXPECT_EQ(bytes, bytes_of(expected)) << c.what;
        const auto decoded = decode_reply(bytes);
        ASSERT_TRUE(decoded.has_value()) << c.what;
        EXPECT_EQ(*decoded, c.reply) << c.what;
    }
}

TEST(TowerReplyCodec, RefusesBadTagsAndDeepRepeats) {
    const TowerReply landed{TowerReply::Landed{1, 2}};
    const auto four = decode_reply(encode_reply(repeated(landed, 4)));
    ASSERT_TRUE(four.has_value());
    EXPECT_EQ(*four, repeated(landed, 4));

    struct Case {
        const char* what;
        std::function<void(BitWriter&)> stream;
        CheckpointError error;
    };
    const std::vector<Case> cases = {
        {"five repeats",
         [&](BitWriter& w) {
             for (int i = 0; i < 5; ++i)
                 w.write_varint(4);
             ASSERT_TRUE(encode_tower_reply(landed, w).has_value());
         },
         CheckpointError::message("an airport reply repeats too deep")},
        {"variant 6", [](BitWriter& w) { w.write_varint(6); },
         CheckpointError::message("an airport reply has no variant 6")},
        {"reason 6",
         [](BitWriter& w) {
             w.write_varint(3);
             w.push_bool(false);
             w.write_varint(6);
         },
         CheckpointError::message("DeclineReason has no variant 6")},
        {"end 2",
         [](BitWriter& w) {
             w.write_varint(1);
             checkpoint_write_u64_delta(w, 1, 0);
             checkpoint_write_u64_delta(w, 1, 0);
             w.write_varint(2);
         },
         CheckpointError::message("ApproachEnd has no variant 2")},
        {"airport of 33 bits",
         [](BitWriter& w) {
             w.write_varint(0);
             checkpoint_write_u64_delta(w, 0x100000000ull, 0);
         },
         CheckpointError::bits(kerv_codec::bits::CodecError::ValueOutOfRange)},
        {"empty stream", [](BitWriter&) {},
         CheckpointError::bits(kerv_codec::bits::CodecError::UnexpectedEnd)},
    };
    for (const Case& c : cases) {
        BitWriter writer;
        c.stream(writer);
        const auto decoded = decode_reply(bytes_of(writer));
        ASSERT_FALSE(decoded.has_value()) << c.what;
        EXPECT_EQ(decoded.error(), c.error) << c.what;
    }
}

TEST(TowerReplyCodec, WriterRefusesMoreRepeatsThanTheReaderTakes) {
    const TowerReply landed{TowerReply::Landed{1, 2}};
    BitWriter four;
    ASSERT_TRUE(encode_tower_reply(repeated(landed, 4), four).has_value());
    BitWriter five;
    const auto refused = encode_tower_reply(repeated(landed, 5), five);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              CheckpointError::bits(kerv_codec::bits::CodecError::ValueOutOfRange));
    // The airport state holding such a reply refuses too.
    AirportState state;
    state.reply = repeated(landed, 5);
    BitWriter writer;
    EXPECT_FALSE(encode_airport_state(state, writer).has_value());
}

TEST(AirportState, PostingARepeatKeepsOneWrapper) {
    const TowerReply cleared{TowerReply::Cleared{1, 10, ApproachEnd::Far}};
    AirportState state;
    const auto events = post_tower_reply(state, repeated(cleared, 3));
    const std::vector<TowerEvent> expected = {TowerEvent{TowerEvent::Reply{repeated(cleared, 1)}}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(state.reply, repeated(cleared, 1));

    // A tower that repeats its last answer again and again never builds a chain the checkpoint
    // cannot carry.
    for (int i = 0; i < 10; ++i)
        (void)post_tower_reply(state, TowerReply{TowerReply::Repeated{*state.reply}});
    EXPECT_EQ(state.reply, repeated(cleared, 1));
    BitWriter writer;
    ASSERT_TRUE(encode_airport_state(state, writer).has_value());
    BitReader reader(writer.bytes());
    const auto decoded = decode_airport_state(reader);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, state);

    // A plain reply and a single repeat are kept as they are.
    (void)post_tower_reply(state, cleared);
    EXPECT_EQ(state.reply, cleared);
}

AirportState busy_state() {
    AirportState state = airport_state_new(two_runway_set()).value();
    state.points[20] = 0;
    state.points[30] = -5;
    state.destroyed = {20, 30};
    state.selected = 1;
    state.clearance = Clearance{1, 10, ApproachEnd::Far};
    state.reply = repeated(TowerReply{TowerReply::Cleared{1, 10, ApproachEnd::Far}}, 1);
    state.landing_ticks = 239;
    return state;
}

Bytes encode_state(const AirportState& state, const AirportState* baseline) {
    BitWriter writer;
    EXPECT_TRUE(encode_airport_state(state, writer, baseline).has_value());
    return bytes_of(writer);
}

TEST(AirportStateCodec, RoundTripsAgainstAnyBaseline) {
    const AirportState empty;
    const AirportState fresh = airport_state_new(two_runway_set()).value();
    const AirportState busy = busy_state();
    AirportState other = busy;
    other.clearance = Clearance{4, 5, ApproachEnd::Near};
    other.selected = 0xFFFFFFFFu;
    other.points[10] = 1;
    other.reply.reset();
    const std::vector<const AirportState*> states = {&empty, &fresh, &busy, &other};
    std::vector<const AirportState*> baselines = states;
    baselines.push_back(nullptr);
    for (const AirportState* state : states) {
        for (const AirportState* baseline : baselines) {
            const Bytes bytes = encode_state(*state, baseline);
            BitReader reader(bytes);
            const auto decoded = decode_airport_state(reader, baseline);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(*decoded, *state);
        }
    }
    // An unchanged state costs little against itself; parts the baseline lacks are coded
    // against zero, exactly as without a baseline.
    EXPECT_LT(encode_state(busy, &busy).size(), encode_state(busy, nullptr).size());
    EXPECT_EQ(encode_state(busy, &empty), encode_state(busy, nullptr));
}

TEST(AirportStateCodec, RefusesValuesThatDoNotFitAndTruncatedStreams) {
    // An empty points map, set and selection, then a clearance with end 2.
    BitWriter bad_end;
    bad_end.write_varint(0);
    bad_end.write_varint(0);
    bad_end.push_bool(false);
    bad_end.push_bool(true);
    checkpoint_write_u64_delta(bad_end, 1, 0);
    checkpoint_write_u64_delta(bad_end, 2, 0);
    bad_end.write_varint(2);
    BitReader end_reader(bad_end.bytes());
    EXPECT_EQ(decode_airport_state(end_reader).error(),
              CheckpointError::message("ApproachEnd has no variant 2"));

    // Everything empty, then 65536 landing ticks.
    BitWriter bad_ticks;
    bad_ticks.write_varint(0);
    bad_ticks.write_varint(0);
    bad_ticks.push_bool(false);
    bad_ticks.push_bool(false);
    bad_ticks.push_bool(false);
    checkpoint_write_u64_delta(bad_ticks, 0x10000, 0);
    BitReader ticks_reader(bad_ticks.bytes());
    EXPECT_EQ(decode_airport_state(ticks_reader).error(),
              CheckpointError::bits(kerv_codec::bits::CodecError::ValueOutOfRange));

    const AirportState busy = busy_state();
    const Bytes full = encode_state(busy, nullptr);
    for (std::size_t size = 0; size < full.size(); ++size) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        BitReader reader(cut);
        EXPECT_FALSE(decode_airport_state(reader).has_value()) << size;
    }
}

} // namespace
