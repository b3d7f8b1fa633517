// The tables read out of the retail executable on arbitrary bytes: the build fingerprint, and
// the lens-flare and cloud tables read at the addresses of a reviewed layout (the last byte
// picks it), so the table readers see every input without the input having to match a
// digest. A table that is read must be one its cache writer accepts.

#include "kerv_formats/ui/fingerprint.hpp"
#include "kerv_formats/weather/clouds.hpp"
#include "kerv_formats/weather/flare.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace kf = kerv_formats;
    namespace fingerprint = kf::ui::fingerprint;
    const kf::Resource executable(data, size);
    // Hashing dominates each run: the fingerprint is taken of small inputs only.
    if (size <= 4096)
        (void)fingerprint::fingerprint_executable(executable);

    const auto reviewed = fingerprint::reviewed_builds();
    const fingerprint::ReviewedBuild& build =
        reviewed[size != 0 ? data[size - 1] % reviewed.size() : 0];
    if (auto flare = kf::weather::flare::read_flare_table(build, executable))
        if (!kf::weather::flare::validate_flare_table(*flare))
            __builtin_trap();
    if (auto clouds = kf::weather::clouds::read_cloud_layout(build, executable))
        if (!kf::weather::clouds::validate_cloud_layout(*clouds))
            __builtin_trap();
    return 0;
}
