#pragma once
// Which surface records an import copies: the ground units, static objects and parked aircraft
// that quick-mission templates, the executable's equipment lists and the theater maps can place,
// every unit record of the archives and the destroyed vehicle record, followed breadth first
// through every resource they name (shapes, pictures, weapon, sensor, countermeasure and tank
// records, further records). Absent references and records that do not parse are reported,
// never fatal; only a failed read or a runaway selection ends it.

#include "kerv_formats/lib.hpp"
#include "kerv_formats/resource.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::surface_set {

// At most this many names may enter the selection's queue.
inline constexpr std::size_t kMaxQueuedNames = 16384;

// Name runs of a record that may be resource names: 3 to 32 characters.
inline constexpr std::size_t kMinTokenLength = 3;
inline constexpr std::size_t kMaxTokenLength = 32;

// The byte limit of one resource read from the archives (16 MiB).
inline constexpr std::uint64_t kSourceByteLimit = lib::kDefaultByteLimit;

// The resources a selection runs over.
class SurfaceRecordSource {
public:
    virtual ~SurfaceRecordSource() = default;
    // Every resource name, ascending by bytes, without duplicates.
    virtual std::vector<std::string> names() const = 0;
    // Whether a resource of exactly this name (bytes compared exactly) is held.
    virtual bool contains(std::string_view name) const = 0;
    virtual FormatResult<std::vector<std::uint8_t>> read(std::string_view name) const = 0;
};

// A source over QXLIB archives, given in order. A name held by several archives is read from
// the first that holds it. The archives must outlive the source.
class LibArchiveSource final : public SurfaceRecordSource {
public:
    explicit LibArchiveSource(std::span<const lib::LibArchive> archives);

    std::vector<std::string> names() const override;
    bool contains(std::string_view name) const override;
    // NotFound "missing <name>" when no archive holds the name.
    FormatResult<std::vector<std::uint8_t>> read(std::string_view name) const override;

private:
    std::span<const lib::LibArchive> archives_;
    std::set<std::string, std::less<>> names_;
};

// A source over resources held in memory, by name. The map must outlive the source.
class ResourceMapSource final : public SurfaceRecordSource {
public:
    using Resources = std::map<std::string, std::vector<std::uint8_t>>;

    explicit ResourceMapSource(const Resources& resources) : resources_(resources) {}

    std::vector<std::string> names() const override;
    bool contains(std::string_view name) const override;
    // NotFound "missing <name>" when the name is not held.
    FormatResult<std::vector<std::uint8_t>> read(std::string_view name) const override;

private:
    const Resources& resources_;
};

// The kind of a root record; stored as a byte.
enum class SurfaceRecordKind : std::uint8_t {
    Nt = 0, // a surface unit record (.NT)
    Ot = 1, // a static object record (.OT)
    Pt = 2, // an aircraft record (.PT), as a parked aircraft
};

// A resource that was asked for but is not held, and what asked for it.
struct MissingResource {
    std::string name;
    std::string needed_by;

    bool operator==(const MissingResource&) const = default;
};

struct SurfaceSelection {
    // Every resource the selection queued: the templates, the root records and everything found
    // by following references.
    std::set<std::string> resources;
    // The quick-mission templates the source holds.
    std::set<std::string> templates;
    // The root records by kind (names found only by following references are not here).
    std::map<SurfaceRecordKind, std::set<std::string>> records_by_kind;
    // In the order found; one entry for every request of an absent name.
    std::vector<MissingResource> missing;
    // Resource name to the text of the error its reader returned.
    std::map<std::string, std::string> unreadable;

    bool operator==(const SurfaceSelection&) const = default;
};

// Selects the surface records and everything they need. Fails with the first read error of the
// source, unchanged, or with "surface selection exceeds its bound" when more than
// kMaxQueuedNames names were queued.
FormatResult<SurfaceSelection> select_surface_units(const SurfaceRecordSource& source);

// The number of root records of a kind; 0 when there are none.
std::size_t surface_record_count(const SurfaceSelection& selection, SurfaceRecordKind kind);

// The stems of the executable's quick-mission templates ("QTAAA" for "~QTAAA.M"): the sixteen
// theater rows in order, then the five stems outside the table; 129 in all.
std::span<const std::string_view> template_table_stems();

// The unit records the executable's equipment lists name, with ZSU23.NT; 52 names.
std::set<std::string> equipment_list_names();

// Every run of 3 to 32 name characters (letters, digits and "$&-.^_~") of the bytes,
// upper-cased, once each.
std::set<std::string> record_name_tokens(Resource bytes);

} // namespace kerv_formats::surface_set
