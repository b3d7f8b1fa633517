#pragma once
// The statement layouts of the retail type records: the object schema that begins every
// object record (aircraft, weapons, surface units, static objects, parked aircraft), the
// combat and hardpoint schemas of armed records, the aircraft's flight part and envelope rows,
// and the projectile, sensor and countermeasure parts of store records.

#include "kerv_formats/brf.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace kerv_formats::record_schemas {

using brf::BrfField;

// clang-format off
inline constexpr std::array<BrfField, 64> kObjectSchema{{
    {"byte", "structType"}, {"word", "typeSize"}, {"word", "instanceSize"}, {"ptr", "ot_names"},
    {"dword", "flags"}, {"word", "obj_class"}, {"ptr", "shape"}, {"ptr", "shadowShape"},
    {"dword", "unk0"}, {"dword", "unk1"}, {"word", "dmgDebrisPos.x"}, {"word", "dmgDebrisPos.y"},
    {"word", "dmgDebrisPos.z"}, {"dword", "unk2"}, {"dword", "unk3"}, {"word", "dstDebrisPos.x"},
    {"word", "dstDebrisPos.y"}, {"word", "dstDebrisPos.z"}, {"dword", "dmgType"},
    {"dword", "year"}, {"word", "maxVisDist"}, {"word", "cameraDist"}, {"word", "sigs[0]"},
    {"word", "sigs[1]"}, {"word", "sigs[2]"}, {"word", "sigs[3]"}, {"word", "sigs[4]"},
    {"word", "hitPoints"}, {"word", "damage[0]"}, {"word", "damage[1]"}, {"word", "damage[2]"},
    {"word", "damage[3]"}, {"word", "damage[4]"}, {"byte", "expType"}, {"byte", "craterSize"},
    {"dword", "weight"}, {"word", "cmdBufSize"}, {"word", "_turnRate"}, {"word", "_bankRate"},
    {"word", "maxClimb"}, {"word", "maxDive"}, {"word", "maxBank"}, {"word", "_minSpeed"},
    {"word", "_cornerSpeed"}, {"word", "_maxSpeed"}, {"dword", "_acc"}, {"dword", "_dacc"},
    {"dword", "minAlt"}, {"dword", "maxAlt"}, {"symbol", "utilProc"}, {"ptr", "loopSound"},
    {"ptr", "secondSound"}, {"ptr", "engineOnSound"}, {"ptr", "engineOffSound"},
    {"byte", "doDoppler"}, {"word", "maxSndDist"}, {"word", "maxPlusDopplerPitch"},
    {"word", "maxMinusDopplerPitch"}, {"word", "minDopplerSpeed"}, {"word", "maxDopplerSpeed"},
    {"word", "viewOffset.x"}, {"word", "viewOffset.y"}, {"word", "viewOffset.z"},
    {"ptr", "hudName"},
}};
inline constexpr std::array<BrfField, 9> kCombatSchema{{
    {"dword", "flags"}, {"ptr", "ctName"}, {"byte", "searchFrequencyT"},
    {"byte", "unreadyAttackT"}, {"byte", "attackT"}, {"word", "retargetT"}, {"word", "zoneDist"},
    {"byte", "numHards"}, {"ptr", "hards"},
}};
inline constexpr std::array<BrfField, 146> kFlightSchema{{
    {"dword", "flags"}, {"ptr", "env"}, {"word", "envMin"}, {"word", "envMax"},
    {"word", "structure[0]"}, {"word", "structure[1]"}, {"word", "_bv.x.min"},
    {"word", "_bv.x.max"}, {"word", "_bv.x.acc"}, {"word", "_bv.x.dacc"}, {"word", "_bv.y.min"},
    {"word", "_bv.y.max"}, {"word", "_bv.y.acc"}, {"word", "_bv.y.dacc"}, {"word", "_bv.z.min"},
    {"word", "_bv.z.max"}, {"word", "_bv.z.acc"}, {"word", "_bv.z.dacc"}, {"word", "_brv.x.min"},
    {"word", "_brv.x.max"}, {"word", "_brv.x.acc"}, {"word", "_brv.x.dacc"},
    {"word", "_brv.y.min"}, {"word", "_brv.y.max"}, {"word", "_brv.y.acc"},
    {"word", "_brv.y.dacc"}, {"word", "_brv.z.min"}, {"word", "_brv.z.max"},
    {"word", "_brv.z.acc"}, {"word", "_brv.z.dacc"}, {"word", "gpullAOA"},
    {"word", "lowAOASpeed"}, {"word", "lowAOAPitch"}, {"word", "turbulencePercent"},
    {"word", "rudderYaw.min"}, {"word", "rudderYaw.max"}, {"word", "rudderYaw.acc"},
    {"word", "rudderYaw.dacc"}, {"word", "rudderSlip"}, {"word", "rudderDrag"},
    {"word", "rudderBank"}, {"word", "puffRot.x.min"}, {"word", "puffRot.x.max"},
    {"word", "puffRot.x.acc"}, {"word", "puffRot.x.dacc"}, {"word", "puffRot.y.min"},
    {"word", "puffRot.y.max"}, {"word", "puffRot.y.acc"}, {"word", "puffRot.y.dacc"},
    {"word", "puffRot.z.min"}, {"word", "puffRot.z.max"}, {"word", "puffRot.z.acc"},
    {"word", "puffRot.z.dacc"}, {"word", "stallWarningDelay"}, {"word", "stallDelay"},
    {"word", "stallSeverity"}, {"word", "stallPitchDown"}, {"word", "spinEntry"},
    {"word", "spinExit"}, {"word", "spinYawLow"}, {"word", "spinYawHigh"}, {"word", "spinAOALow"},
    {"word", "spinAOAHigh"}, {"word", "spinBankLow"}, {"word", "spinBankHigh"},
    {"word", "gearPitch"}, {"word", "crashSpeedForward"}, {"word", "crashSpeedSide"},
    {"word", "crashSpeedVertical"}, {"word", "crashPitch"}, {"word", "crashRoll"},
    {"byte", "engines"}, {"word", "negGLimit"}, {"dword", "thrust"}, {"dword", "aftThrust"},
    {"word", "throttleAcc"}, {"word", "throttleDacc"}, {"word", "vtLimitUp"},
    {"word", "vtLimitDown"}, {"word", "vtSpeed"}, {"word", "fuelConsumption"},
    {"word", "aftFuelConsumption"}, {"dword", "internalFuel"}, {"word", "coefDrag"},
    {"word", "_gpullDrag"}, {"word", "airBrakesDrag"}, {"word", "wheelBrakesDrag"},
    {"word", "flapsDrag"}, {"word", "gearDrag"}, {"word", "bayDrag"}, {"word", "flapsLift"},
    {"word", "loadedDrag"}, {"word", "loadedGpullDrag"}, {"word", "loadedElevator"},
    {"word", "loadedAileron"}, {"word", "loadedRudder"}, {"word", "structureWarnLimit"},
    {"word", "structureLimit"}, {"byte", "systemDamage[0]"}, {"byte", "systemDamage[1]"},
    {"byte", "systemDamage[2]"}, {"byte", "systemDamage[3]"}, {"byte", "systemDamage[4]"},
    {"byte", "systemDamage[5]"}, {"byte", "systemDamage[6]"}, {"byte", "systemDamage[7]"},
    {"byte", "systemDamage[8]"}, {"byte", "systemDamage[9]"}, {"byte", "systemDamage[10]"},
    {"byte", "systemDamage[11]"}, {"byte", "systemDamage[12]"}, {"byte", "systemDamage[13]"},
    {"byte", "systemDamage[14]"}, {"byte", "systemDamage[15]"}, {"byte", "systemDamage[16]"},
    {"byte", "systemDamage[17]"}, {"byte", "systemDamage[18]"}, {"byte", "systemDamage[19]"},
    {"byte", "systemDamage[20]"}, {"byte", "systemDamage[21]"}, {"byte", "systemDamage[22]"},
    {"byte", "systemDamage[23]"}, {"byte", "systemDamage[24]"}, {"byte", "systemDamage[25]"},
    {"byte", "systemDamage[26]"}, {"byte", "systemDamage[27]"}, {"byte", "systemDamage[28]"},
    {"byte", "systemDamage[29]"}, {"byte", "systemDamage[30]"}, {"byte", "systemDamage[31]"},
    {"byte", "systemDamage[32]"}, {"byte", "systemDamage[33]"}, {"byte", "systemDamage[34]"},
    {"byte", "systemDamage[35]"}, {"byte", "systemDamage[36]"}, {"byte", "systemDamage[37]"},
    {"byte", "systemDamage[38]"}, {"byte", "systemDamage[39]"}, {"byte", "systemDamage[40]"},
    {"byte", "systemDamage[41]"}, {"byte", "systemDamage[42]"}, {"byte", "systemDamage[43]"},
    {"byte", "systemDamage[44]"}, {"word", "miscPerFlight"}, {"word", "repairMultiplier"},
    {"dword", "maxTakeoffWeight"},
}};
inline constexpr std::array<BrfField, 12> kHardpointSchema{{
    {"word", "flags"}, {"word", "pos.x"}, {"word", "pos.y"}, {"word", "pos.z"}, {"word", "slewH"},
    {"word", "slewP"}, {"word", "slewLimitH"}, {"word", "slewLimitP"}, {"ptr", "defaultTypeName"},
    {"byte", "maxWeight"}, {"word", "maxItems"}, {"byte", "name"},
}};
inline constexpr std::array<BrfField, 44> kEnvelopeRowSchema{{
    {"word", "gload"}, {"word", "count"}, {"word", "stallLift"}, {"word", "maxSpeed"},
    {"word", "speed[0]"}, {"dword", "alt[0]"}, {"word", "speed[1]"}, {"dword", "alt[1]"},
    {"word", "speed[2]"}, {"dword", "alt[2]"}, {"word", "speed[3]"}, {"dword", "alt[3]"},
    {"word", "speed[4]"}, {"dword", "alt[4]"}, {"word", "speed[5]"}, {"dword", "alt[5]"},
    {"word", "speed[6]"}, {"dword", "alt[6]"}, {"word", "speed[7]"}, {"dword", "alt[7]"},
    {"word", "speed[8]"}, {"dword", "alt[8]"}, {"word", "speed[9]"}, {"dword", "alt[9]"},
    {"word", "speed[10]"}, {"dword", "alt[10]"}, {"word", "speed[11]"}, {"dword", "alt[11]"},
    {"word", "speed[12]"}, {"dword", "alt[12]"}, {"word", "speed[13]"}, {"dword", "alt[13]"},
    {"word", "speed[14]"}, {"dword", "alt[14]"}, {"word", "speed[15]"}, {"dword", "alt[15]"},
    {"word", "speed[16]"}, {"dword", "alt[16]"}, {"word", "speed[17]"}, {"dword", "alt[17]"},
    {"word", "speed[18]"}, {"dword", "alt[18]"}, {"word", "speed[19]"}, {"dword", "alt[19]"},
}};
inline constexpr std::array<BrfField, 90> kProjectileSchema{{
    {"dword", "flags"}, {"word", "projsInPod"}, {"byte", "structType"}, {"ptr", "si_names"},
    {"word", "weight"}, {"byte", "flags[1]"}, {"byte", "sig"}, {"byte", "flags[2]"},
    {"byte", "lookDown"}, {"byte", "dopplerSpeedAbove"}, {"byte", "dopplerSpeedBelow"},
    {"byte", "dopplerMinRange"}, {"byte", "allAspect"}, {"word", "zone0.h"}, {"word", "zone0.p"},
    {"dword", "zone0.minRange"}, {"dword", "zone0.maxRange"}, {"dword", "zone0.minAlt"},
    {"dword", "zone0.maxAlt"}, {"word", "zone1.h"}, {"word", "zone1.p"},
    {"dword", "zone1.minRange"}, {"dword", "zone1.maxRange"}, {"dword", "zone1.minAlt"},
    {"dword", "zone1.maxAlt"}, {"byte", "chaffFlareChance"}, {"byte", "deceptionChance"},
    {"byte", "trackT"}, {"byte", "trackMaxG"}, {"byte", "targetSunChance"},
    {"word", "randomFirePercent"}, {"word", "offsetFirePercent"}, {"word", "offsetFireH"},
    {"word", "offsetFireP"}, {"byte", "actualRoundsPerGame"}, {"byte", "gameRoundsInBurst"},
    {"byte", "gameRoundsInCarpetBurst"}, {"byte", "gameBurstT"}, {"byte", "reloadT"},
    {"byte", "startupShots"}, {"byte", "hSines"}, {"byte", "hSineDegrees"}, {"byte", "vSines"},
    {"byte", "vSineDegrees"}, {"byte", "maxAON"}, {"word", "initialSpeed"},
    {"word", "finalSpeed"}, {"word", "igniteT"}, {"word", "fuelT"}, {"word", "removeT"},
    {"word", "poweredTurnRate"}, {"word", "unpoweredTurnRate"}, {"byte", "performanceAt0"},
    {"byte", "performanceAt20"}, {"byte", "cruise1Dist"}, {"byte", "cruise1Alt"},
    {"byte", "cruise2Dist"}, {"byte", "cruise2Alt"}, {"word", "jinkSize"}, {"word", "jinkT"},
    {"word", "totalJinkT"}, {"byte", "launchRetard"}, {"byte", "smokeType"},
    {"byte", "smokeFreq"}, {"byte", "smokeExistTime"}, {"byte", "smokeStartSize"},
    {"byte", "smokeEndSize"}, {"byte", "chances[0]"}, {"byte", "chances[1]"},
    {"byte", "chances[2]"}, {"byte", "chances[3]"}, {"byte", "taaHitChange"},
    {"byte", "climbHitChange"}, {"byte", "gHitChange"}, {"byte", "airHitChange"},
    {"byte", "speedHitChange"}, {"byte", "speedHitMin"}, {"byte", "predictableHitChange"},
    {"byte", "bigPlaneChange"}, {"byte", "gMiss"}, {"word", "fuzeArmT"}, {"word", "fuzeRadius"},
    {"byte", "sideHitFuzeFailure"}, {"byte", "expTypeForLand"}, {"byte", "expTypeForWater"},
    {"ptr", "fireSound"}, {"word", "maxSndDist"}, {"word", "freqAdj"},
    {"word", "collateralDamageRadius"}, {"word", "collateralDamagePercent"},
}};
inline constexpr std::array<BrfField, 25> kSeeSchema{{
    {"byte", "structType"}, {"ptr", "si_names"}, {"word", "weight"}, {"byte", "flags"},
    {"byte", "sig"}, {"byte", "flags[1]"}, {"byte", "lookDown"}, {"byte", "dopplerSpeedAbove"},
    {"byte", "dopplerSpeedBelow"}, {"byte", "dopplerMinRange"}, {"byte", "allAspect"},
    {"word", "zone0.h"}, {"word", "zone0.p"}, {"dword", "zone0.minRange"},
    {"dword", "zone0.maxRange"}, {"dword", "zone0.minAlt"}, {"dword", "zone0.maxAlt"},
    {"word", "zone1.h"}, {"word", "zone1.p"}, {"dword", "zone1.minRange"},
    {"dword", "zone1.maxRange"}, {"dword", "zone1.minAlt"}, {"dword", "zone1.maxAlt"},
    {"byte", "chaffFlareChance"}, {"byte", "deceptionChance"},
}};
inline constexpr std::array<BrfField, 20> kEcmSchema{{
    {"byte", "structType"}, {"ptr", "si_names"}, {"word", "weight"}, {"byte", "flags"},
    {"word", "flags[1]"}, {"byte", "chaffLoaded"}, {"byte", "chaffChance"}, {"byte", "chaffH"},
    {"byte", "chaffP"}, {"byte", "flaresLoaded"}, {"byte", "flareChance"}, {"byte", "flareH"},
    {"byte", "flareP"}, {"byte", "rdChance"}, {"word", "rdSigAdd"}, {"byte", "rNoiseMaxDist"},
    {"byte", "rNoiseMinDist"}, {"byte", "irdChance"}, {"word", "irdSigAdd"},
    {"byte", "irdLoseLockTime"},
}};
// clang-format on

// Whether `schema` has a field called `name`.
constexpr bool schema_has(std::span<const BrfField> schema, std::string_view name) {
    for (const BrfField& field : schema)
        if (field.name == name)
            return true;
    return false;
}

// Whether `schema` has a field called `base` + `middle` + `suffix`.
constexpr bool schema_has_joined(std::span<const BrfField> schema, std::string_view base,
                                 std::string_view middle, std::string_view suffix) {
    for (const BrfField& field : schema) {
        const std::string_view name = field.name;
        if (name.size() == base.size() + middle.size() + suffix.size() && name.starts_with(base) &&
            name.substr(base.size(), middle.size()) == middle && name.ends_with(suffix))
            return true;
    }
    return false;
}

// How a name written in the code is completed into field names: the name itself, the four
// limits of an axis (".min", ".max", ".acc", ".dacc") or those of three axes (".x", ".y", ".z").
enum class NameForm : std::uint8_t { Field, Axis, Axes };

// Whether one of `schemas` holds every field that `name` stands for in `form`.
constexpr bool names_in_schemas(std::span<const std::span<const BrfField>> schemas,
                                std::string_view name, NameForm form) {
    constexpr std::string_view kLimits[] = {".min", ".max", ".acc", ".dacc"};
    constexpr std::string_view kAxes[] = {".x", ".y", ".z"};
    const auto held = [&](std::string_view middle, std::string_view suffix) {
        for (const std::span<const BrfField> schema : schemas)
            if (schema_has_joined(schema, name, middle, suffix))
                return true;
        return false;
    };
    switch (form) {
    case NameForm::Field:
        return held("", "");
    case NameForm::Axis:
        for (const std::string_view limit : kLimits)
            if (!held("", limit))
                return false;
        return true;
    case NameForm::Axes:
        for (const std::string_view axis : kAxes)
            for (const std::string_view limit : kLimits)
                if (!held(axis, limit))
                    return false;
        return true;
    }
    return false;
}

// A field name written in the code, checked against the record's schemas when compiling: a
// name the record cannot hold fails to compile instead of failing every read as a missing
// field.
template <NameForm Form, const auto&... Schemas> class SchemaName {
public:
    template <std::size_t N> consteval SchemaName(const char (&text)[N]) : name_(text, N - 1) {
        const std::span<const BrfField> schemas[] = {Schemas...};
        if (!names_in_schemas(schemas, name_, Form))
            throw std::logic_error("not a field of the record's schema");
    }
    constexpr std::string_view view() const { return name_; }

private:
    std::string_view name_;
};

// A field of the flight part of an aircraft record.
using FlightName = SchemaName<NameForm::Field, kFlightSchema>;
// The four limits of an axis of the flight part.
using FlightAxisName = SchemaName<NameForm::Axis, kFlightSchema>;
// Fields of an aircraft record that the diagnostic reads from either part, and their axes.
using AircraftName = SchemaName<NameForm::Field, kFlightSchema, kObjectSchema>;
using AircraftAxisName = SchemaName<NameForm::Axis, kFlightSchema, kObjectSchema>;
using AircraftAxesName = SchemaName<NameForm::Axes, kFlightSchema, kObjectSchema>;

} // namespace kerv_formats::record_schemas
