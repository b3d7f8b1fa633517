#include "kerv_formats/surface_set.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_formats/mission.hpp"
#include "kerv_formats/quick_template.hpp"
#include "kerv_formats/static_object.hpp"
#include "kerv_formats/surface_unit.hpp"
#include "kerv_formats/theater.hpp"

#include <array>
#include <deque>
#include <optional>
#include <utility>
#include <variant>

namespace kerv_formats::surface_set {

namespace {

// The executable's template table: one row per theater, then five stems outside it.
constexpr std::array<std::string_view, 129> kTemplateStems = {
    // 1
    "QBNOTH", "QBFLT", "QBAIR", "QBBRD", "QBXING", "QBACOL", "QBFAIR", "QBSPPY", "QBSHAR",
    // 2
    "QCNOTH", "QCFAIR", "QCSCUD", "QCSUB", "QCLST", "QCCARG", "QCCMHQ",
    // 3
    "QENOTH", "QESFLT", "QESAIR", "QELAIR", "QECMHQ", "QERDRI", "QEARMOR", "QECDEF",
    // 4
    "QLFNOTH", "QLFCARG", "QLFPATR", "QLFSAM", "QLFFAIR", "QLFSTOR", "QLFCMHQ",
    // 5
    "QFNOTH", "QFFLT", "QFSAIR", "QFLAIR", "QFSUP", "QFRDRI", "QFCMHQ", "QFFACT",
    // 6
    "QGRNOTH", "QGRSAIR", "QGRPATR", "QGRRDR", "QGRCARG", "QGRSTOR",
    // 7
    "QIRNOTH", "QIRRDR", "QIRFAIR", "QIRPOW", "QIRCCC", "QIRARM", "QIRSCUD", "QIRCWP", "QIRRETR",
    // 8
    "QKNOTH", "QKSFLT", "QKLFLT", "QKSCFT", "QKSUB", "QKPLNGR", "QKSILO", "QKARMOR",
    // 9
    "QTNOTH", "QTBARG", "QTCARGO", "QTBRDG", "QTBUNK", "QTCOMM", "QTSTRG", "QTTRUCK", "QTAAA",
    "QTSAM",
    // 10
    "QSPNOTH", "QSPFAIR", "QSPSAM", "QSPASA", "QSPFRU", "QSPSUP", "QSPCMHQ",
    // 11
    "QAPNOTH", "QAPFAIR", "QAPBLK", "QAPPATR", "QAPHELO", "QAPSAM", "QAPCMHQ",
    // 12
    "QPGNOTH", "QPGPATR", "QPGFAIR", "QPGSAM", "QPGSRUN", "QPGRDR", "QPGWSHP",
    // 13
    "QNSNOTH", "QNSFAIR", "QNSARM", "QNSFOA", "QNSBORD", "QNSCOL", "QNSSUP",
    // 14
    "QWTNOTH", "QWTFAIR", "QWTPATR", "QWTHYDO", "QWTWARS", "QWTCARG", "QWTLAND",
    // 15
    "QUNOTH", "QUSFLT", "QULFLT", "QUCITY", "QUFACT", "QUSTRIP", "QUCOL", "QUNUKE", "QUBRI",
    // 16
    "QVNOTH", "QVSFLT", "QVSAIR", "QVLAIR", "QVCMHQ", "QVARMOR", "QVRDRI", "QVSUP",
    // Outside the table.
    "QFACT", "QUBUNK", "QURADAR", "QMANOTH", "QOSNOTH"};

constexpr std::string_view kTemplateTableReason = "the executable's template table";
constexpr std::string_view kEquipmentListsReason = "the executable's equipment lists";
constexpr std::string_view kLibraryRecordsReason = "the library's surface unit records";
constexpr std::string_view kDestroyedVehicleReason = "the destroyed vehicle record";
constexpr std::string_view kNotSurfaceRecordSuffix = " (not a surface record type)";
constexpr std::string_view kDestroyedVehicleRecord = "DEST.OT";

// Calls `visit` with every run of 3 to 32 name characters, upper-cased, in byte order (repeats
// included).
template <class Visit> void for_each_name_run(Resource bytes, Visit&& visit) {
    for (std::string& run : resource::resource_name_runs(bytes, kMinTokenLength, kMaxTokenLength))
        visit(std::move(run));
}

// The text after the last "."; empty when there is none.
std::string_view extension_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string shape_stem(std::string_view shape) {
    if (shape.ends_with(".SH"))
        shape.remove_suffix(3);
    return std::string(shape);
}

std::string concat(std::string_view a, std::string_view b) {
    std::string text;
    text.reserve(a.size() + b.size());
    text += a;
    text += b;
    return text;
}

std::string concat(std::string_view a, std::string_view b, std::string_view c) {
    std::string text = concat(a, b);
    text += c;
    return text;
}

class Selector {
public:
    explicit Selector(const SurfaceRecordSource& source) : source_(source) {}

    FormatResult<SurfaceSelection> run() {
        const std::vector<std::string> names = source_.names();
        add_templates(names);
        for (const std::string& name : selection_.templates)
            if (Step failed = read_template(name))
                return std::unexpected(std::move(*failed));
        for (const std::string& name : equipment_list_names())
            require_surface_record(name, kEquipmentListsReason);
        for (const std::string& name : names) {
            if (name.ends_with(".MM") && theater::theater_code_of(name).has_value())
                if (Step failed = read_theater_map(name))
                    return std::unexpected(std::move(*failed));
        }
        for (const std::string& name : names) {
            if (name.ends_with(".NT"))
                require_surface_record(name, kLibraryRecordsReason);
        }
        require_surface_record(kDestroyedVehicleRecord, kDestroyedVehicleReason);
        while (!pending_.empty()) {
            if (selection_.resources.size() > kMaxQueuedNames)
                return resource::invalid_data("surface selection exceeds its bound");
            std::string name = std::move(pending_.front());
            pending_.pop_front();
            if (!processed_.insert(name).second)
                continue;
            if (Step failed = process(name))
                return std::unexpected(std::move(*failed));
        }
        return std::move(selection_);
    }

private:
    // A failed read ends the selection with the source's error.
    using Step = std::optional<FormatError>;

    void enqueue_name(std::string_view name) {
        if (selection_.resources.emplace(name).second)
            pending_.emplace_back(name);
    }

    void optional_resource(std::string_view name) {
        if (source_.contains(name))
            enqueue_name(name);
    }

    void require_resource(std::string_view name, std::string_view needed_by) {
        if (source_.contains(name))
            enqueue_name(name);
        else
            selection_.missing.push_back({std::string(name), std::string(needed_by)});
    }

    // A root name: a name without extension takes the first held of .NT, .OT and .PT.
    void require_surface_record(std::string_view requested, std::string_view needed_by) {
        std::string name = kerv_codec::text::ascii_upper(requested);
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot + 1 == name.size()) {
            for (const std::string_view extension : {".NT", ".OT", ".PT"}) {
                std::string candidate = concat(name, extension);
                if (source_.contains(candidate)) {
                    name = std::move(candidate);
                    break;
                }
            }
        }
        const std::string_view extension = extension_of(name);
        std::optional<SurfaceRecordKind> kind;
        if (extension == "NT")
            kind = SurfaceRecordKind::Nt;
        else if (extension == "OT")
            kind = SurfaceRecordKind::Ot;
        else if (extension == "PT")
            kind = SurfaceRecordKind::Pt;
        if (!kind) {
            selection_.missing.push_back(
                {std::move(name), concat(needed_by, kNotSurfaceRecordSuffix)});
            return;
        }
        require_resource(name, needed_by);
        if (source_.contains(name))
            selection_.records_by_kind[*kind].insert(std::move(name));
    }

    // Names a record's bytes mention that may be resources it uses.
    void enqueue_referenced_names(std::string_view record, Resource bytes) {
        std::set<std::string> held;
        for_each_name_run(bytes, [&](std::string token) {
            if (token == record || held.contains(token))
                return;
            const std::string_view extension = extension_of(token);
            const bool referenced = token.front() == '&' || token.front() == '^' ||
                                    extension == "PIC" || extension == "SEE" ||
                                    extension == "ECM" || extension == "GAS" || extension == "SH" ||
                                    extension == "JT" || extension == "BI" || extension == "NT" ||
                                    extension == "OT";
            if (referenced && source_.contains(token))
                held.insert(std::move(token));
        });
        for (const std::string& name : held)
            enqueue_name(name);
    }

    // The tokens with one of the given extensions, other than the record's own name.
    void enqueue_named_with(std::string_view record, Resource bytes,
                            std::initializer_list<std::string_view> extensions) {
        std::set<std::string> held;
        for_each_name_run(bytes, [&](std::string token) {
            if (token == record || held.contains(token))
                return;
            const std::string_view extension = extension_of(token);
            bool listed = false;
            for (const std::string_view wanted : extensions)
                listed = listed || extension == wanted;
            if (listed && source_.contains(token))
                held.insert(std::move(token));
        });
        for (const std::string& name : held)
            enqueue_name(name);
    }

    void add_templates(const std::vector<std::string>& names) {
        std::set<std::string> builtin;
        for (const std::string_view stem : kTemplateStems)
            builtin.insert(quick_template::quick_template_resource_name(stem));
        std::set<std::string> all = builtin;
        for (const std::string& name : names) {
            if (name.starts_with("~Q") && name.ends_with(".M"))
                all.insert(name);
        }
        for (const std::string& name : all) {
            if (source_.contains(name)) {
                selection_.templates.insert(name);
                enqueue_name(name);
            } else if (builtin.contains(name)) {
                selection_.missing.push_back({name, std::string(kTemplateTableReason)});
            }
        }
    }

    Step read_template(const std::string& name) {
        auto bytes = source_.read(name);
        if (!bytes)
            return std::move(bytes.error());
        const auto parsed = quick_template::read_quick_template(name, *bytes);
        if (!parsed) {
            selection_.unreadable[name] = parsed.error().text();
            return std::nullopt;
        }
        std::set<std::string> types;
        for (const quick_template::TemplateObject& object : parsed->objects) {
            if (const auto* type = std::get_if<std::string>(&object.type))
                types.insert(*type);
        }
        for (const std::string& type : types)
            require_surface_record(type, name);
        return std::nullopt;
    }

    Step read_theater_map(const std::string& name) {
        auto bytes = source_.read(name);
        if (!bytes)
            return std::move(bytes.error());
        const auto layout = mission::read_mission_layout(name, *bytes);
        if (!layout) {
            selection_.unreadable[name] = layout.error().text();
            return std::nullopt;
        }
        std::set<std::string> types;
        for (const mission::ObjectPlacement& placement : layout->placements)
            types.insert(placement.type_name);
        for (const std::string& type : types)
            require_surface_record(type, name);
        return std::nullopt;
    }

    Step process(const std::string& name) {
        auto read = source_.read(name);
        if (!read)
            return std::move(read.error());
        const std::vector<std::uint8_t> bytes = std::move(*read);
        const std::string_view extension = extension_of(name);
        if (extension == "SEE" || extension == "ECM" || extension == "GAS" || extension == "JT") {
            enqueue_referenced_names(name, bytes);
        } else if (extension == "NT") {
            enqueue_referenced_names(name, bytes);
            process_unit(name, bytes);
        } else if (extension == "OT") {
            enqueue_referenced_names(name, bytes);
            process_static_object(name, bytes);
        } else if (extension == "PT") {
            enqueue_named_with(name, bytes, {"SH"});
            process_parked_aircraft(name, bytes);
        } else if (extension == "SH") {
            enqueue_named_with(name, bytes, {"SH", "PIC"});
        }
        return std::nullopt;
    }

    void process_unit(const std::string& name, Resource bytes) {
        const auto unit = surface_unit::read_nt_unit(bytes);
        if (!unit) {
            selection_.unreadable[name] = unit.error().text();
            return;
        }
        const auto require_present = [&](const std::optional<std::string>& resource) {
            if (resource)
                require_resource(*resource, name);
        };
        require_present(unit->shape);
        require_present(unit->shadow_shape);
        for (const surface_unit::SurfaceHardpoint& hardpoint : unit->hardpoints)
            require_present(hardpoint.default_type);
        require_present(unit->sensor);
        if (unit->ct_name)
            optional_resource(kerv_codec::text::ascii_upper(*unit->ct_name));
        if (!unit->shape)
            return;
        const std::string stem = shape_stem(*unit->shape);
        if ((unit->obj_class & surface_unit::kAlternateShapeClassBit) != 0)
            require_present(unit->alternate_shape);
        else
            optional_resource(concat(stem, "_A.SH"));
        if (unit->util_proc == "_CARRIERProc") {
            optional_resource(concat(stem, "T.SH"));
            optional_resource(concat("~", stem, "T.OT"));
            optional_resource(concat("X", stem, ".SH"));
        }
    }

    void process_static_object(const std::string& name, Resource bytes) {
        const auto object = static_object::read_ot_static(bytes);
        if (!object) {
            selection_.unreadable[name] = object.error().text();
        } else if (object->shape) {
            require_resource(*object->shape, name);
            optional_resource(concat(shape_stem(*object->shape), "_A.SH"));
        }
        // A static object may have a companion record under its name with a leading "~".
        if (!name.starts_with('~'))
            optional_resource(concat("~", name));
    }

    void process_parked_aircraft(const std::string& name, Resource bytes) {
        const auto object = static_object::read_ot_static(bytes);
        if (!object) {
            selection_.unreadable[name] = object.error().text();
            return;
        }
        if (!object->shape)
            return;
        require_resource(*object->shape, name);
        const std::string stem = shape_stem(*object->shape);
        for (const std::string_view suffix : {"_S.SH", "_A.SH", "_B.SH", "_C.SH", "_D.SH"})
            optional_resource(concat(stem, suffix));
    }

    const SurfaceRecordSource& source_;
    SurfaceSelection selection_;
    std::deque<std::string> pending_;
    std::set<std::string> processed_;
};

} // namespace

LibArchiveSource::LibArchiveSource(std::span<const lib::LibArchive> archives)
    : archives_(archives) {
    for (const lib::LibArchive& archive : archives)
        for (const auto& entry : archive.entries())
            names_.insert(entry.first);
}

std::vector<std::string> LibArchiveSource::names() const {
    return std::vector<std::string>(names_.begin(), names_.end());
}

bool LibArchiveSource::contains(std::string_view name) const {
    return names_.contains(name);
}

FormatResult<std::vector<std::uint8_t>> LibArchiveSource::read(std::string_view name) const {
    for (const lib::LibArchive& archive : archives_) {
        if (archive.entries().contains(std::string(name)))
            return lib::read_lib_resource(archive, name, kSourceByteLimit);
    }
    return std::unexpected(
        resource::make_format_error_owned(ErrorKind::NotFound, concat("missing ", name)));
}

std::vector<std::string> ResourceMapSource::names() const {
    std::vector<std::string> names;
    names.reserve(resources_.size());
    for (const auto& entry : resources_)
        names.push_back(entry.first);
    return names;
}

bool ResourceMapSource::contains(std::string_view name) const {
    return resources_.contains(std::string(name));
}

FormatResult<std::vector<std::uint8_t>> ResourceMapSource::read(std::string_view name) const {
    const auto found = resources_.find(std::string(name));
    if (found == resources_.end())
        return std::unexpected(
            resource::make_format_error_owned(ErrorKind::NotFound, concat("missing ", name)));
    return found->second;
}

FormatResult<SurfaceSelection> select_surface_units(const SurfaceRecordSource& source) {
    return Selector(source).run();
}

std::size_t surface_record_count(const SurfaceSelection& selection, SurfaceRecordKind kind) {
    const auto found = selection.records_by_kind.find(kind);
    return found == selection.records_by_kind.end() ? 0 : found->second.size();
}

std::span<const std::string_view> template_table_stems() {
    return kTemplateStems;
}

std::set<std::string> equipment_list_names() {
    std::set<std::string> names{"ZSU23.NT"};
    for (std::uint8_t kind = 0; kind < static_object::kSurfaceLayoutKindCount; ++kind) {
        for (std::size_t row = 0; row < static_object::kSurfaceLayoutRowCount; ++row) {
            if (const auto cell = static_object::surface_layout_row(kind, row))
                names.insert(cell->begin(), cell->end());
        }
    }
    return names;
}

std::set<std::string> record_name_tokens(Resource bytes) {
    std::set<std::string> tokens;
    for_each_name_run(bytes, [&](std::string token) { tokens.insert(std::move(token)); });
    return tokens;
}

} // namespace kerv_formats::surface_set
