#pragma once
// Builders of archive fixtures: DCL implode streams, QXLIB archives, installer containers, and
// temporary files to open them from.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_test_support {

// ---- DCL streams -------------------------------------------------------------------------

// Writes a DCL stream token by token. The header is written at construction; bits follow
// least significant first, and the last byte is padded with zero bits.
class DclStreamBuilder {
public:
    explicit DclStreamBuilder(std::uint8_t dict_code = 6, std::uint8_t literal_mode = 0);

    DclStreamBuilder& literal(std::uint8_t byte);
    DclStreamBuilder& literals(std::string_view text);
    DclStreamBuilder& literals(std::span<const std::uint8_t> data);
    // A copy of `length` bytes (2 to 518) from `distance` bytes back. Throws
    // std::invalid_argument when the pair cannot be coded with this dictionary size.
    DclStreamBuilder& copy(std::uint32_t length, std::uint32_t distance);
    // The end mark (length 519).
    DclStreamBuilder& end();
    // Raw bits, least significant first (for damaged streams).
    DclStreamBuilder& bits(std::uint64_t value, unsigned count);

    std::uint64_t bit_count() const { return bit_count_; }
    const std::vector<std::uint8_t>& bytes() const { return data_; }
    std::vector<std::uint8_t> take() { return std::move(data_); }

private:
    void length_code(std::uint32_t length);

    std::vector<std::uint8_t> data_;
    std::uint64_t bit_count_ = 0;
    std::uint8_t dict_code_;
};

// Compresses `data` into a complete binary-literal DCL stream (header, tokens, end mark) with a
// greedy matcher; dict_code is 4, 5 or 6.
std::vector<std::uint8_t> dcl_implode(std::span<const std::uint8_t> data,
                                      std::uint8_t dict_code = 6);
std::vector<std::uint8_t> dcl_implode(std::string_view text, std::uint8_t dict_code = 6);

// ---- QXLIB archives -----------------------------------------------------------------------

enum class Packing : std::uint8_t { Stored, Dcl };

// One resource: its name (cut or zero-padded to the 13-byte field), its decoded bytes and how
// they are packed.
struct LibFixtureEntry {
    std::string name;
    std::vector<std::uint8_t> bytes;
    Packing packing = Packing::Stored;
};

// One directory record written exactly as given: name field bytes, flag and the entry data.
struct LibFixtureRecord {
    std::string name;
    std::uint8_t flag = 0;
    std::vector<std::uint8_t> data;
};

inline constexpr std::size_t kLibHeaderSize = 7;
inline constexpr std::size_t kLibRecordSize = 18;
// Position of directory record `index` (the sentinel is record N).
constexpr std::size_t lib_record_position(std::size_t index) {
    return kLibHeaderSize + kLibRecordSize * index;
}

// A whole archive: header, records laid out in order, sentinel holding the archive size.
std::vector<std::uint8_t> build_lib_archive(const std::vector<LibFixtureEntry>& entries,
                                            std::uint8_t dict_code = 6);
std::vector<std::uint8_t> build_lib_archive_records(const std::vector<LibFixtureRecord>& records);
// The data of a DCL archive entry: the decoded size (u32) followed by the stream.
std::vector<std::uint8_t> lib_dcl_entry_data(std::span<const std::uint8_t> bytes,
                                             std::uint8_t dict_code = 6);

// ---- Installer containers -------------------------------------------------------------------

struct EsaFixtureEntry {
    std::string name;
    std::vector<std::uint8_t> bytes;
    Packing packing = Packing::Stored;
    std::string group = "DATA";
};

// One directory record written exactly as given.
struct EsaFixtureRecord {
    std::string name;
    std::string group = "DATA";
    std::uint32_t first = 0;
    std::uint32_t decoded_size = 0;
    std::uint32_t third = 0;
    std::string method = "NULL";
    std::uint32_t stored_size = 0;
    std::uint32_t offset = 0;
};

// Signature, zero byte, the records and the end mark.
std::vector<std::uint8_t> build_esa_directory(const std::vector<EsaFixtureRecord>& records);
// A whole container: directory, then each entry's data in order (DCL entries imploded).
std::vector<std::uint8_t> build_esa_container(const std::vector<EsaFixtureEntry>& entries,
                                              std::uint8_t dict_code = 6);

// ---- Files ------------------------------------------------------------------------------------

// A file of the given bytes in the temporary folder, removed when dropped.
class TempFile {
public:
    explicit TempFile(std::span<const std::uint8_t> bytes, std::string_view suffix = ".bin");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void patch_u32_le(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

} // namespace kerv_test_support
