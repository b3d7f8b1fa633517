#include "kerv_sim/flight/probe.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/brf.hpp"

#include <array>
#include <string>

namespace kerv_sim::flight::probe {

namespace {

namespace fm = kerv_formats::flight_model;
using kerv_formats::FormatResult;

constexpr std::array<std::int32_t, 5> kPitchDegrees{0, 45, 80, 90, -90};
constexpr std::array<std::int32_t, 4> kBankDegrees{-45, 0, 45, 180};
constexpr std::int32_t kProbeWeight = 30000;

std::ostream& operator<<(std::ostream& out, const fm::SinCos& trig) {
    return out << "SinCos { sin: " << trig.sin << ", cos: " << trig.cos << " }";
}

template <class A> std::ostream& print_list(std::ostream& out, const A& values) {
    out << '[';
    bool first = true;
    for (const auto value : values) {
        if (!first)
            out << ", ";
        out << value;
        first = false;
    }
    return out << ']';
}

// "flapsLift" by its exact name among the record's fields, as a 16-bit value.
FormatResult<std::int16_t> flaps_lift(const kerv_formats::aircraft::AircraftRecord& record) {
    const auto* statement = record.flight_fields.find("flapsLift");
    if (statement == nullptr)
        statement = record.object_fields.find("flapsLift");
    if (statement == nullptr)
        return kerv_formats::resource::invalid_data("missing flapsLift");
    KERV_TRY(const std::int32_t value, kerv_formats::brf::read_brf_number(*statement));
    if (value < -32768 || value > 32767)
        return kerv_formats::resource::invalid_data("flapsLift outside -32768..32767");
    return static_cast<std::int16_t>(value);
}

} // namespace

FormatResult<void> native_force_probe(const kerv_formats::aircraft::AircraftRecord& record,
                                      const fm::NativeSineTable& sine, std::ostream& out) {
    out << "native_rotation_v1 table=caller_supplied_data provenance=see_extractor_manifest "
           "complete_model=false\n";
    for (const std::int32_t pitch : kPitchDegrees) {
        const std::uint16_t pa = fm::native_angle_units(pitch * 256);
        const fm::SinCos trig = fm::native_sin_cos(sine, pa);
        KERV_TRY(const fm::EulerRates rates,
                 fm::native_euler_rates(sine, {0, 1280, 0}, fm::native_angle_units(45 * 256), pa));
        out << "pitch_deg=" << pitch << " pa=" << pa << " trig=" << trig << " rates_f8=";
        print_list(out, std::array<std::int32_t, 3>{rates.bank, rates.pitch, rates.heading});
        out << '\n';
    }
    for (const std::int32_t bank : kBankDegrees) {
        const fm::SinCos pitch_trig = fm::native_sin_cos(sine, 0);
        const fm::SinCos bank_trig = fm::native_sin_cos(sine, fm::native_angle_units(-bank * 256));
        KERV_TRY(const auto gravity,
                 fm::native_weight_components(kProbeWeight, pitch_trig.sin, pitch_trig.cos,
                                              bank_trig.sin, bank_trig.cos));
        KERV_TRY(const std::int16_t flaps, flaps_lift(record));
        const fm::LiftInputs lift_inputs{192000, 200, 213, 256, 62, kProbeWeight, flaps};
        KERV_TRY(const std::int32_t lift, fm::native_lift(lift_inputs, fm::Deployables{}));
        out << "force_probe_bank=" << bank << " supplied_weight=" << kProbeWeight << " gravity=";
        print_list(out, gravity);
        out << " lift=" << lift << " forward=" << gravity[0] << " side=" << gravity[1]
            << " down=" << (static_cast<std::int64_t>(gravity[2]) - lift) << '\n';
    }
    return {};
}

FormatResult<void>
native_force_probe_from_bytes(const kerv_formats::aircraft::AircraftRecord& record,
                              std::span<const std::uint8_t> sine_bytes, std::ostream& out) {
    KERV_TRY(const fm::NativeSineTable sine, fm::native_sine_table_check(sine_bytes));
    return native_force_probe(record, sine, out);
}

} // namespace kerv_sim::flight::probe
