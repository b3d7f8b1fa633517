#include "kerv_formats/esa.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/dcl.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kerv_formats::esa {

namespace {

using resource::invalid_data;

constexpr std::size_t kMaxString = 255;
constexpr std::string_view kPoisoned = "container file lock poisoned";

std::unexpected<FormatError> directory_truncated() {
    return invalid_data("container directory truncated");
}

std::unexpected<FormatError> composed(std::string message) {
    return std::unexpected(
        resource::make_format_error_owned(ErrorKind::InvalidData, std::move(message)));
}

// Walks the directory records in the head.
struct DirectoryReader {
    Resource head;
    std::uint64_t position = 0;

    FormatResult<std::string> string(std::string_view label) {
        const auto begin = head.begin() + static_cast<std::ptrdiff_t>(position);
        const auto zero = std::find(begin, head.end(), std::uint8_t{0});
        if (zero == head.end())
            return directory_truncated();
        const auto length = static_cast<std::size_t>(zero - begin);
        if (length > kMaxString)
            return composed("container " + std::string(label) + " is too long");
        if (std::any_of(begin, zero, [](std::uint8_t b) { return b < 0x20 || b > 0x7E; }))
            return composed("container " + std::string(label) + " is not printable ASCII");
        position += length + 1;
        return std::string(begin, zero);
    }

    FormatResult<std::uint32_t> number() {
        auto value = resource::read_u32_le_at(head, position);
        if (!value)
            return directory_truncated();
        position += 4;
        return *value;
    }
};

std::string hex_byte(std::uint8_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::unexpected<FormatError> missing_entry(std::string_view name) {
    return std::unexpected(resource::make_format_error_owned(
        ErrorKind::NotFound, "missing container entry " + std::string(name)));
}

} // namespace

EsaContainer::EsaContainer(std::filesystem::path path, std::vector<EsaEntry> entries,
                           file::File file)
    : path_(std::move(path)), entries_(std::move(entries)),
      source_(std::make_unique<file::SharedFile>(std::move(file))) {}

bool is_esa_container(Resource bytes) {
    return bytes.size() >= kEsaSignature.size() + 1 &&
           std::memcmp(bytes.data(), kEsaSignature.data(), kEsaSignature.size()) == 0 &&
           bytes[kEsaSignature.size()] == 0;
}

FormatResult<std::vector<EsaEntry>> read_esa_container(Resource head, std::uint64_t file_length) {
    if (!is_esa_container(head))
        return invalid_data("not an Brelmark installer container");
    DirectoryReader reader{head, kEsaSignature.size() + 1};
    std::vector<EsaEntry> entries;
    for (;;) {
        KERV_TRY(std::string name, reader.string("entry name"));
        if (name.empty())
            break;
        if (entries.size() == kEsaMaxEntries)
            return invalid_data("container directory lists too many entries");
        EsaEntry entry;
        entry.name = std::move(name);
        KERV_TRY(entry.group, reader.string("group name"));
        KERV_TRY(entry.first_number, reader.number());
        KERV_TRY(entry.decoded_size, reader.number());
        KERV_TRY(entry.third_number, reader.number());
        KERV_TRY(std::string method, reader.string("method name"));
        KERV_TRY(entry.stored_size, reader.number());
        KERV_TRY(const std::uint32_t offset, reader.number());
        entry.offset = offset;
        if (method == "NULL")
            entry.method = EsaMethod::Stored;
        else if (method == "PKWA")
            entry.method = EsaMethod::Dcl;
        else
            return composed("unsupported container compression method " + method);
        if (entry.offset + entry.stored_size > file_length)
            return composed("container entry " + entry.name + " lies outside the file");
        entries.push_back(std::move(entry));
    }

    std::vector<const EsaEntry*> placed;
    for (const auto& entry : entries)
        if (entry.stored_size != 0)
            placed.push_back(&entry);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const EsaEntry* a, const EsaEntry* b) { return a->offset < b->offset; });
    for (std::size_t i = 1; i < placed.size(); ++i) {
        const EsaEntry& before = *placed[i - 1];
        const EsaEntry& next = *placed[i];
        if (next.offset < before.offset + before.stored_size)
            return composed("container entries " + before.name + " and " + next.name + " overlap");
    }
    return entries;
}

FormatResult<EsaContainer> open_esa_container(const std::filesystem::path& path) {
    KERV_TRY(file::File file, file::open_file_for_reading(path));
    KERV_TRY(const std::uint64_t length, file::file_length(file));
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min(length, kEsaHeadLimit)));
    KERV_TRY(const std::size_t got, file::read_up_to_at(file, 0, head));
    head.resize(got);
    KERV_TRY(std::vector<EsaEntry> entries, read_esa_container(head, length));
    return EsaContainer(path, std::move(entries), std::move(file));
}

const EsaEntry* esa_find_entry(const EsaContainer& container, std::string_view name) {
    for (const auto& entry : container.entries())
        if (kerv_codec::text::ascii_equal_ignoring_case(entry.name, name))
            return &entry;
    return nullptr;
}

FormatResult<std::vector<std::uint8_t>>
read_esa_entry(const EsaContainer& container, std::string_view name, std::uint64_t byte_limit) {
    const EsaEntry* entry = esa_find_entry(container, name);
    if (entry == nullptr)
        return missing_entry(name);
    const bool dcl = entry->method == EsaMethod::Dcl;
    const bool too_big = dcl ? entry->decoded_size > byte_limit ||
                                   entry->stored_size > dcl::dcl_stored_allowance(byte_limit, 16)
                             : entry->stored_size > byte_limit;
    if (too_big)
        return invalid_data("container entry exceeds configured byte limit");

    std::vector<std::uint8_t> stored(entry->stored_size);
    KERV_TRY_VOID(container.source().read_exact_at(entry->offset, stored, kPoisoned));
    if (dcl) {
        if (stored.size() < 2)
            return invalid_data("truncated container DCL stream");
        if (stored[0] != 0 || stored[1] < 4 || stored[1] > 6)
            return composed("unsupported DCL header " + hex_byte(stored[0]) + " " +
                            hex_byte(stored[1]) + " in container entry " + entry->name);
        return dcl::dcl_explode(stored, entry->decoded_size, byte_limit);
    }
    if (entry->decoded_size != entry->stored_size)
        return composed("stored container entry " + entry->name +
                        " declares a different decoded size");
    return stored;
}

FormatResult<lib::LibArchive> open_archive_in_container(const EsaContainer& container,
                                                        std::string_view name) {
    const EsaEntry* entry = esa_find_entry(container, name);
    if (entry == nullptr)
        return missing_entry(name);
    if (entry->method == EsaMethod::Dcl)
        return composed("container entry " + entry->name +
                        " is compressed and cannot be read in place");
    KERV_TRY(file::File file, file::open_file_for_reading(container.path()));
    KERV_TRY(const std::uint64_t length, file::file_length(file));
    return lib::open_lib_archive_in_file(std::move(file), length, entry->offset,
                                         entry->stored_size);
}

} // namespace kerv_formats::esa
