#pragma once
// Record-language fixtures for the records of things placed in a theater: surface units (.NT),
// static objects (.OT) and parked aircraft (the object part of a .PT record). Built like the
// records of brf_records.hpp: every numeric field starts with its own distinct value
// (`default_brf_operand`), pointers start empty, and a test changes one statement or block.

#include "kerv_formats/surface_unit.hpp"
#include "kerv_test_support/brf_records.hpp"

#include <span>

namespace kerv_test_support {

// A surface unit "ZSU-23-4" (part "object", then part "combat") that reads as ZSU23.NT: shape
// zsu23.sh, shadow shape zsu23s.sh, combat table zsu23.ct, utilProc "_GROUNDProc" and two
// hardpoints, a gun (ZSU23.JT) and a radar (GUNDISH.SEE), with a matching typeSize.
BrfRecordText nt_record();

// Replaces the hardpoint block by these hardpoints and sets numHards and typeSize to match.
// Default types go into blocks of their own, written as given; `default_kind` is not written.
void nt_set_hardpoints(BrfRecordText& record,
                       std::span<const kerv_formats::surface_unit::SurfaceHardpoint> hardpoints);

// The typeSize a surface unit with this many hardpoints states.
std::int64_t nt_type_size(std::size_t hardpoint_count);

// A static object (part "object", exactly the 64 statements of the object part) that reads as
// HANGAR.OT: names "Hangar", "Aircraft hangar", "hangar.ot", main shape hangar.sh and utilProc
// "_STATICProc".
BrfRecordText ot_record();

// The object part alone of an aircraft record (part "object", 64 statements) that reads as a
// parked B747.PT: names "747", "Boeing 747", "b747.pt", shape b747.sh, shadow shape b747s.sh.
BrfRecordText parked_pt_record();

} // namespace kerv_test_support
