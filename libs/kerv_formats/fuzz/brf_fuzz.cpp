// Feeds arbitrary bytes to the record-language parser and, through it, to every record reader:
// aircraft, weapons, sensors, countermeasures and tanks, and the derived-resource pass.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/brf.hpp"
#include "kerv_formats/equipment.hpp"
#include "kerv_formats/weapon_corrections.hpp"
#include "kerv_formats/weapons.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace kf = kerv_formats;
    const kf::Resource bytes(data, size);
    auto document = kf::brf::parse_brf(bytes);
    if (!document.has_value())
        return 0;
    for (const auto& [label, statements] : document->blocks) {
        (void)kf::brf::brf_block(*document, label);
        for (const auto& statement : statements)
            (void)kf::brf::read_brf_number(statement);
    }

    if (auto aircraft = kf::aircraft::read_pt_aircraft(bytes)) {
        for (const auto& envelope : aircraft->envelopes)
            (void)kf::aircraft::envelope_bounds(envelope.points, 1000.0);
    }
    if (auto weapon = kf::weapons::read_jt_projectile("FUZZ.JT", bytes)) {
        (void)kf::weapons::missile_call_kind(*weapon);
        (void)kf::weapons::weapon_all_aspect(*weapon);
    }
    (void)kf::weapons::read_jt_projectile("R27ET.JT", bytes);
    (void)kf::weapons::read_jt_projectile("GBU12.JT", bytes);
    (void)kf::equipment::read_see_sensor("FUZZ.SEE", bytes);
    (void)kf::equipment::read_ecm_equipment("FUZZ.ECM", bytes);
    (void)kf::equipment::read_gas_tank(bytes);

    kf::weapon_corrections::ResourceSet resources{
        {"PAVEWAY.JT", std::vector<std::uint8_t>(data, data + size)}, {"AA10.JT", {}}};
    kf::weapon_corrections::add_authored_weapon_resources(resources);
    return 0;
}
