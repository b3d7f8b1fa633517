#include "kerv_formats/lib.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/dcl.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace kerv_formats::lib {

namespace {

using resource::invalid_data;

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kHeaderSize = 7;
constexpr std::uint64_t kRecordSize = 18;
constexpr std::uint64_t kNameField = 13;
constexpr std::string_view kSignature = "QXLIB";
constexpr std::string_view kPoisoned = "archive file lock poisoned";

// Header, N records and the sentinel.
std::uint64_t directory_size(std::uint64_t count) {
    return kRecordSize * count + 25;
}

bool has_signature(Resource bytes) {
    return bytes.size() >= kSignature.size() &&
           std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) == 0;
}

} // namespace

LibArchive::LibArchive(file::File file, std::uint64_t base, std::uint64_t size, LibEntries entries)
    : source_(std::make_unique<file::SharedFile>(std::move(file))), base_(base), size_(size),
      entries_(std::move(entries)) {}

FormatResult<LibEntries> read_lib_archive(Resource directory, std::uint64_t archive_size) {
    if (directory.size() < kSignature.size())
        return invalid_data("resource truncated");
    if (!has_signature(directory))
        return invalid_data("not an QXLIB archive");
    if (directory.size() < kHeaderSize)
        return invalid_data("resource truncated");
    const std::uint64_t count = directory[5] | (std::uint64_t{directory[6]} << 8);
    const std::uint64_t data_start = directory_size(count);
    if (directory.size() < data_start)
        return invalid_data("resource truncated");

    const std::uint64_t sentinel = kHeaderSize + kRecordSize * count;
    const bool zero_head =
        std::all_of(directory.begin() + static_cast<std::ptrdiff_t>(sentinel),
                    directory.begin() + static_cast<std::ptrdiff_t>(sentinel + 14),
                    [](std::uint8_t b) { return b == 0; });
    KERV_TRY(const std::uint32_t sentinel_offset,
             resource::read_u32_le_at(directory, sentinel + 14));
    if (!zero_head || sentinel_offset != archive_size)
        return invalid_data("invalid archive sentinel");

    LibEntries entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t record = kHeaderSize + kRecordSize * i;
        const std::uint8_t* field = directory.data() + record;
        const std::size_t length =
            static_cast<std::size_t>(std::find(field, field + kNameField, std::uint8_t{0}) - field);
        if (std::any_of(field, field + length, [](std::uint8_t b) { return b >= 0x80; }))
            return invalid_data("non-ASCII archive name");
        if (length == 0)
            return invalid_data("unsafe archive name");
        std::string name =
            ascii_upper(std::string_view(reinterpret_cast<const char*>(field), length));
        if (name.find_first_of("\\/") != std::string::npos || name == "..")
            return invalid_data("unsafe archive name");

        KERV_TRY(const std::uint32_t offset, resource::read_u32_le_at(directory, record + 14));
        KERV_TRY(const std::uint32_t end,
                 resource::read_u32_le_at(directory, record + kRecordSize + 14));
        if (offset < data_start || end < offset || end > archive_size)
            return invalid_data("archive entry outside data");
        const std::uint8_t flag = field[kNameField];
        if (flag != kFlagStored && flag != kFlagDcl)
            return invalid_data("unsupported archive compression flag");

        LibEntry entry{name, offset, std::uint64_t{end} - offset, flag};
        entries.insert_or_assign(std::move(name), std::move(entry));
    }
    return entries;
}

FormatResult<LibArchive> open_lib_archive_window(file::File file, std::uint64_t base,
                                                 std::uint64_t size) {
    // The first read stays inside the window, even when the window is too small to hold a
    // header.
    std::array<std::uint8_t, kHeaderSize> head{};
    const std::size_t head_size = static_cast<std::size_t>(std::min(size, kHeaderSize));
    KERV_TRY_VOID(file::read_exact_at(file, base, std::span(head).first(head_size)));
    const Resource head_bytes(head.data(), head_size);
    if (!has_signature(head_bytes))
        return invalid_data("not an QXLIB archive");
    if (head_size < kHeaderSize)
        return invalid_data("archive directory exceeds file");
    const std::uint64_t count = head[5] | (std::uint64_t{head[6]} << 8);
    if (directory_size(count) > size)
        return invalid_data("archive directory exceeds file");

    std::vector<std::uint8_t> directory(static_cast<std::size_t>(directory_size(count)));
    std::copy(head.begin(), head.end(), directory.begin());
    if (base > kU64Max - kHeaderSize)
        return invalid_data("offset overflow");
    KERV_TRY_VOID(
        file::read_exact_at(file, base + kHeaderSize, std::span(directory).subspan(kHeaderSize)));
    KERV_TRY(LibEntries entries, read_lib_archive(directory, size));
    return LibArchive(std::move(file), base, size, std::move(entries));
}

FormatResult<LibArchive> open_lib_archive_in_file(file::File file, std::uint64_t file_length,
                                                  std::uint64_t base, std::uint64_t size) {
    if (base > kU64Max - size)
        return invalid_data("archive window overflows the file");
    if (base + size > file_length)
        return invalid_data("archive window lies outside the file");
    return open_lib_archive_window(std::move(file), base, size);
}

FormatResult<LibArchive> open_lib_archive(const std::filesystem::path& path) {
    KERV_TRY(file::File file, file::open_file_for_reading(path));
    KERV_TRY(const std::uint64_t length, file::file_length(file));
    return open_lib_archive_window(std::move(file), 0, length);
}

const LibEntry* find_lib_entry(const LibArchive& archive, std::string_view name) {
    const auto found = archive.entries().find(ascii_upper(name));
    return found == archive.entries().end() ? nullptr : &found->second;
}

FormatResult<std::vector<std::uint8_t>>
read_lib_resource(const LibArchive& archive, std::string_view name, std::uint64_t byte_limit) {
    const LibEntry* entry = find_lib_entry(archive, name);
    if (entry == nullptr)
        return std::unexpected(resource::make_format_error_owned(
            ErrorKind::NotFound, "missing resource " + std::string(name)));
    const bool dcl = entry->flag == kFlagDcl;
    const std::uint64_t allowance = dcl ? dcl::dcl_stored_allowance(byte_limit, 4) : byte_limit;
    if (entry->size > allowance)
        return invalid_data("resource exceeds configured byte limit");
    if (archive.base() > kU64Max - entry->offset)
        return invalid_data("offset overflow");

    std::vector<std::uint8_t> stored(static_cast<std::size_t>(entry->size));
    KERV_TRY_VOID(
        archive.source().read_exact_at(archive.base() + entry->offset, stored, kPoisoned));
    if (!dcl)
        return stored;
    KERV_TRY(const std::uint32_t declared, resource::read_u32_le_at(stored, 0));
    return dcl::dcl_explode(Resource(stored).subspan(4), declared, byte_limit);
}

FormatResult<std::vector<std::uint8_t>> read_lib_resource_default(const LibArchive& archive,
                                                                  std::string_view name) {
    return read_lib_resource(archive, name, kDefaultByteLimit);
}

} // namespace kerv_formats::lib
