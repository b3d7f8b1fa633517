#pragma once
// Weight and store loading of a native tick: the aircraft's weight with its fuel and stores,
// the G limits the envelopes allow at the present speed, and how loading narrows the control
// axes. In the retail integer arithmetic.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace kerv_formats::flight_model::loading {

struct WeightClamp {
    std::int32_t weight = 0;
    // Fuel and payload, then the extra weight, as percentages of the useful load.
    std::int16_t load_percent = 0;
    std::int16_t extra_percent = 0;
    bool operator==(const WeightClamp&) const = default;
};

// The weight of the aircraft with fuel (fixed8 lb), payload and extra weight, at most the
// maximum weight (then both percentages are 50); `empty_only` weighs the empty aircraft.
// "invalid native weight range" when the maximum does not exceed the empty weight.
FormatResult<WeightClamp> native_weight_clamp(std::int32_t empty_weight, std::int32_t max_weight,
                                              std::int32_t fuel_f8, std::int32_t payload,
                                              std::int32_t extra_weight, bool empty_only);

// Narrows the first two of three control axes for the loading. `g_pair` is the result of
// native_loaded_g_rows; `word` holds flag bit 0, percentages in bits 8-15 and 16-23, flag bit
// 24 and a signed count in bits 32-47 (bits 16-31 read as a signed value as well).
// "native flight division by zero".
FormatResult<std::array<LoadedAxis, 3>>
native_loading_split(std::array<LoadedAxis, 3> axes, std::int32_t g_pair, std::uint64_t word,
                     std::int32_t percent, std::int16_t factor);

struct GRowInputs {
    // Load levels of the envelope rows, from <= to, at most 255 apart.
    std::int16_t from = 0;
    std::int16_t to = 0;
    std::int32_t altitude_f8 = 0;
    std::int32_t speed_f8 = 0;
    std::uint32_t structural_pair = 0;
    std::int32_t percent = 0;
    std::int16_t factor = 0;
    bool quarter = false;
    bool extend = false;
    bool shrink = false;
    bool extend_enabled = false;
};

// The lowest and highest load (fixed8 g) the envelopes allow at the speed and altitude,
// interpolated toward the next row, reduced by loading: lowest in the low 16 bits, highest in
// the high 16 bits. "invalid diagnostic G envelope range", "missing loaded G row" and the
// envelope errors.
FormatResult<std::int32_t> native_loaded_g_rows(std::span<const aircraft::Envelope> envelopes,
                                                const GRowInputs& inputs);

} // namespace kerv_formats::flight_model::loading
