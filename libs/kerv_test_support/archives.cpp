#include "kerv_test_support/archives.hpp"

#include "kerv_test_support/bytes.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

namespace kerv_test_support {

namespace {

struct Code {
    std::uint32_t value = 0;
    unsigned bits = 0;
};

// Canonical codes from a compact form: codes counted up in order of length, then symbol.
template <std::size_t Symbols>
std::array<Code, Symbols> canonical_codes(std::initializer_list<std::uint8_t> compact) {
    std::array<Code, Symbols> codes{};
    std::size_t n = 0;
    for (std::uint8_t byte : compact)
        for (unsigned i = 0; i <= (byte >> 4u); ++i)
            codes.at(n++).bits = byte & 0x0Fu;
    if (n != Symbols)
        throw std::logic_error("compact code has the wrong symbol count");
    std::uint32_t next = 0;
    for (unsigned bits = 1; bits <= 13; ++bits) {
        for (auto& code : codes)
            if (code.bits == bits)
                code.value = next++;
        next <<= 1;
    }
    return codes;
}

const std::array<Code, 16>& length_codes() {
    static const auto codes = canonical_codes<16>({0x02, 0x23, 0x24, 0x35, 0x26, 0x17});
    return codes;
}

const std::array<Code, 64>& distance_codes() {
    static const auto codes = canonical_codes<64>({0x02, 0x14, 0x35, 0xE6, 0xF7, 0x97, 0xF8});
    return codes;
}

constexpr std::array<std::uint32_t, 16> kLengthBase{3,  2,  4,  5,  6,  7,  8,   9,
                                                    10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<unsigned, 16> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

constexpr std::uint32_t kMaxCopy = 518;

constexpr std::string_view kEsaSignature = "BRELMARK_STUDIO_ARCHIVE_FILE";

} // namespace

DclStreamBuilder::DclStreamBuilder(std::uint8_t dict_code, std::uint8_t literal_mode)
    : dict_code_(dict_code) {
    bits(literal_mode, 8);
    bits(dict_code, 8);
}

DclStreamBuilder& DclStreamBuilder::bits(std::uint64_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (bit_count_ % 8 == 0)
            data_.push_back(0);
        if ((value >> i) & 1u)
            data_.back() = static_cast<std::uint8_t>(data_.back() | (1u << (bit_count_ % 8)));
        ++bit_count_;
    }
    return *this;
}

DclStreamBuilder& DclStreamBuilder::literal(std::uint8_t byte) {
    bits(0, 1);
    return bits(byte, 8);
}

DclStreamBuilder& DclStreamBuilder::literals(std::string_view text) {
    for (char c : text)
        literal(static_cast<std::uint8_t>(c));
    return *this;
}

DclStreamBuilder& DclStreamBuilder::literals(std::span<const std::uint8_t> data) {
    for (std::uint8_t byte : data)
        literal(byte);
    return *this;
}

void DclStreamBuilder::length_code(std::uint32_t length) {
    for (unsigned s = 0; s < 16; ++s) {
        if (length >= kLengthBase[s] && length - kLengthBase[s] < (1u << kLengthExtra[s])) {
            const Code code = length_codes()[s];
            bits(1, 1);
            // Code bits go out inverted, most significant first.
            for (unsigned i = code.bits; i-- > 0;)
                bits(((code.value >> i) & 1u) ^ 1u, 1);
            bits(length - kLengthBase[s], kLengthExtra[s]);
            return;
        }
    }
    throw std::invalid_argument("DCL copy length out of range");
}

DclStreamBuilder& DclStreamBuilder::copy(std::uint32_t length, std::uint32_t distance) {
    if (length < 2 || length > kMaxCopy || distance == 0)
        throw std::invalid_argument("DCL copy out of range");
    const unsigned low_bits = length == 2 ? 2u : dict_code_;
    if (length != 2 && (dict_code_ < 4 || dict_code_ > 6))
        throw std::invalid_argument("DCL copy needs a dictionary size code of 4, 5 or 6");
    const std::uint32_t value = distance - 1;
    const std::uint32_t symbol = value >> low_bits;
    if (symbol >= 64)
        throw std::invalid_argument("DCL copy distance too far for the dictionary");
    length_code(length);
    const Code code = distance_codes()[symbol];
    for (unsigned i = code.bits; i-- > 0;)
        bits(((code.value >> i) & 1u) ^ 1u, 1);
    return bits(value & ((1u << low_bits) - 1u), low_bits);
}

DclStreamBuilder& DclStreamBuilder::end() {
    length_code(519);
    return *this;
}

std::vector<std::uint8_t> dcl_implode(std::span<const std::uint8_t> data, std::uint8_t dict_code) {
    if (dict_code < 4 || dict_code > 6)
        throw std::invalid_argument("DCL dictionary size code must be 4, 5 or 6");
    DclStreamBuilder out(dict_code);
    const std::size_t window = std::size_t{64} << dict_code;
    const std::size_t n = data.size();
    constexpr std::size_t kHashSize = 1u << 15;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    constexpr unsigned kChainDepth = 48;
    std::vector<std::size_t> head(kHashSize, kNone);
    std::vector<std::size_t> prev(n, kNone);
    std::vector<std::size_t> last_pair(1u << 16, kNone);

    auto hash3 = [&](std::size_t i) {
        const std::uint32_t v = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16);
        return static_cast<std::size_t>((v * 2654435761u) >> 17) & (kHashSize - 1);
    };
    auto insert = [&](std::size_t i) {
        if (i + 2 < n) {
            const std::size_t h = hash3(i);
            prev[i] = head[h];
            head[h] = i;
        }
        if (i + 1 < n)
            last_pair[data[i] | (data[i + 1] << 8)] = i;
    };

    std::size_t i = 0;
    while (i < n) {
        std::size_t best_len = 0;
        std::size_t best_dist = 0;
        if (i + 2 < n) {
            unsigned depth = 0;
            for (std::size_t c = head[hash3(i)];
                 c != kNone && i - c <= window && depth < kChainDepth; c = prev[c], ++depth) {
                const std::size_t limit = std::min<std::size_t>(kMaxCopy, n - i);
                std::size_t len = 0;
                while (len < limit && data[c + len] == data[i + len])
                    ++len;
                if (len >= 3 && len > best_len) {
                    best_len = len;
                    best_dist = i - c;
                    if (len == limit)
                        break;
                }
            }
        }
        if (best_len == 0 && i + 1 < n) {
            const std::size_t c = last_pair[data[i] | (data[i + 1] << 8)];
            if (c != kNone && i - c <= 256) {
                best_len = 2;
                best_dist = i - c;
            }
        }
        if (best_len >= 2) {
            out.copy(static_cast<std::uint32_t>(best_len), static_cast<std::uint32_t>(best_dist));
            for (std::size_t k = 0; k < best_len; ++k)
                insert(i + k);
            i += best_len;
        } else {
            out.literal(data[i]);
            insert(i);
            ++i;
        }
    }
    out.end();
    return out.take();
}

std::vector<std::uint8_t> dcl_implode(std::string_view text, std::uint8_t dict_code) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return dcl_implode(std::span<const std::uint8_t>(bytes), dict_code);
}

std::vector<std::uint8_t> lib_dcl_entry_data(std::span<const std::uint8_t> bytes,
                                             std::uint8_t dict_code) {
    ByteBuilder b;
    b.u32(static_cast<std::uint32_t>(bytes.size()));
    b.bytes(dcl_implode(bytes, dict_code));
    return b.take();
}

std::vector<std::uint8_t> build_lib_archive_records(const std::vector<LibFixtureRecord>& records) {
    const std::size_t directory = lib_record_position(records.size() + 1);
    std::size_t total = directory;
    for (const auto& record : records)
        total += record.data.size();
    ByteBuilder b;
    b.text("QXLIB").u16(static_cast<std::uint16_t>(records.size()));
    std::size_t offset = directory;
    for (const auto& record : records) {
        b.fixed_text(record.name, 13).u8(record.flag).u32(static_cast<std::uint32_t>(offset));
        offset += record.data.size();
    }
    b.zeros(14).u32(static_cast<std::uint32_t>(total));
    for (const auto& record : records)
        b.bytes(record.data);
    return b.take();
}

std::vector<std::uint8_t> build_lib_archive(const std::vector<LibFixtureEntry>& entries,
                                            std::uint8_t dict_code) {
    std::vector<LibFixtureRecord> records;
    records.reserve(entries.size());
    for (const auto& entry : entries) {
        if (entry.packing == Packing::Dcl)
            records.push_back({entry.name, 4, lib_dcl_entry_data(entry.bytes, dict_code)});
        else
            records.push_back({entry.name, 0, entry.bytes});
    }
    return build_lib_archive_records(records);
}

std::vector<std::uint8_t> build_esa_directory(const std::vector<EsaFixtureRecord>& records) {
    ByteBuilder b;
    b.text(kEsaSignature).u8(0);
    for (const auto& r : records) {
        b.text(r.name).u8(0).text(r.group).u8(0);
        b.u32(r.first).u32(r.decoded_size).u32(r.third);
        b.text(r.method).u8(0).u32(r.stored_size).u32(r.offset);
    }
    b.u8(0);
    return b.take();
}

std::vector<std::uint8_t> build_esa_container(const std::vector<EsaFixtureEntry>& entries,
                                              std::uint8_t dict_code) {
    std::vector<EsaFixtureRecord> records;
    std::vector<std::vector<std::uint8_t>> payloads;
    for (const auto& entry : entries) {
        EsaFixtureRecord r;
        r.name = entry.name;
        r.group = entry.group;
        r.decoded_size = static_cast<std::uint32_t>(entry.bytes.size());
        if (entry.packing == Packing::Dcl) {
            r.method = "PKWA";
            payloads.push_back(dcl_implode(entry.bytes, dict_code));
        } else {
            payloads.push_back(entry.bytes);
        }
        r.stored_size = static_cast<std::uint32_t>(payloads.back().size());
        records.push_back(std::move(r));
    }
    // The directory's size does not depend on the offsets, so lay it out once to learn it.
    std::size_t offset = build_esa_directory(records).size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].offset = static_cast<std::uint32_t>(offset);
        offset += payloads[i].size();
    }
    std::vector<std::uint8_t> out = build_esa_directory(records);
    for (const auto& payload : payloads)
        out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

TempFile::TempFile(std::span<const std::uint8_t> bytes, std::string_view suffix) {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const std::uint64_t tag = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    path_ =
        std::filesystem::temp_directory_path() / ("kerv-test-" + std::to_string(tag) + "-" +
                                                  std::to_string(counter++) + std::string(suffix));
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write temporary file " + path_.string());
}

TempFile::~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void patch_u32_le(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    if (offset + 4 > bytes.size())
        throw std::out_of_range("patch past the end of the fixture");
    for (unsigned i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace kerv_test_support
