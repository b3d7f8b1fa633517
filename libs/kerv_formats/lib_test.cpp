#include "kerv_formats/lib.hpp"

#include "kerv_test_support/archives.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace kerv_formats;
using namespace kerv_formats::lib;
using namespace kerv_test_support;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

Bytes pattern(std::size_t size, unsigned seed) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>((i * seed) ^ (i >> 5));
    return out;
}

void expect_error(const FormatError& error, ErrorKind kind, const std::string& message) {
    EXPECT_EQ(error.kind, kind);
    EXPECT_EQ(error.text(), message);
}

FormatResult<LibArchive> open_bytes(const Bytes& archive) {
    const TempFile temp(archive, ".lib");
    return open_lib_archive(temp.path());
}

TEST(LibArchive, ReadsStoredAndImplodedEntriesByNameInAnyCase) {
    const Bytes text = bytes_of("MISSION F18 STRIKE\r\nWAYPOINT 1 2 3\r\nWAYPOINT 1 2 3\r\n");
    const Bytes binary = pattern(5000, 13);
    const TempFile temp(build_lib_archive({
                            {"f18.pt", text, Packing::Dcl},
                            {"SKY.PIC", binary, Packing::Stored},
                            {"BIG.SH", binary, Packing::Dcl},
                            {"EMPTY", {}, Packing::Stored},
                        }),
                        ".lib");
    auto archive = open_lib_archive(temp.path());
    ASSERT_TRUE(archive.has_value()) << archive.error().text();

    std::vector<std::string> names;
    for (const auto& [key, entry] : archive->entries()) {
        EXPECT_EQ(key, entry.name);
        names.push_back(key);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BIG.SH", "EMPTY", "F18.PT", "SKY.PIC"}));
    const LibEntry& sky = archive->entries().at("SKY.PIC");
    EXPECT_EQ(sky.flag, kFlagStored);
    EXPECT_EQ(sky.size, binary.size());
    EXPECT_EQ(archive->entries().at("F18.PT").flag, kFlagDcl);
    EXPECT_EQ(archive->entries().at("F18.PT").offset, lib_record_position(5));

    EXPECT_EQ(read_lib_resource_default(*archive, "F18.PT").value(), text);
    EXPECT_EQ(read_lib_resource_default(*archive, "f18.pt").value(), text);
    EXPECT_EQ(read_lib_resource_default(*archive, "Sky.Pic").value(), binary);
    EXPECT_EQ(read_lib_resource_default(*archive, "big.sh").value(), binary);
    EXPECT_TRUE(read_lib_resource_default(*archive, "EMPTY").value().empty());
    // The missing name is reported as the caller spelled it.
    expect_error(read_lib_resource_default(*archive, "nope.pt").error(), ErrorKind::NotFound,
                 "missing resource nope.pt");
}

TEST(LibArchive, EmptyDirectoryOpens) {
    const Bytes empty = build_lib_archive({});
    ASSERT_EQ(empty.size(), 25u);
    auto archive = open_bytes(empty);
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    EXPECT_TRUE(archive->entries().empty());
    expect_error(read_lib_resource_default(*archive, "Any").error(), ErrorKind::NotFound,
                 "missing resource Any");
}

TEST(LibArchive, NamesFillTheFieldAndLaterRecordsWin) {
    auto archive = open_bytes(build_lib_archive({
        {"ABCDEFGHIJKLM", bytes_of("thirteen")},
        {"Twin", bytes_of("first")},
        {"tWIN", bytes_of("second")},
        {".", bytes_of("dot")},
    }));
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    EXPECT_EQ(read_lib_resource_default(*archive, "abcdefghijklm").value(), bytes_of("thirteen"));
    EXPECT_EQ(read_lib_resource_default(*archive, "twin").value(), bytes_of("second"));
    EXPECT_EQ(read_lib_resource_default(*archive, "TWIN").value(), bytes_of("second"));
    EXPECT_EQ(read_lib_resource_default(*archive, ".").value(), bytes_of("dot"));
    EXPECT_EQ(archive->entries().size(), 3u);
}

struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    const char* message;
};

void set_name(Bytes& archive, std::size_t record, std::string_view name) {
    for (std::size_t i = 0; i < 13; ++i)
        archive[lib_record_position(record) + i] =
            i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
}

TEST(LibArchive, DamagedDirectoriesAreRefused) {
    // Two records: ONE (stored, 4 bytes) and TWO (stored, 4 bytes); data starts at 61.
    const Bytes good = build_lib_archive({{"ONE", bytes_of("1111")}, {"TWO", bytes_of("2222")}});
    const std::size_t sentinel = lib_record_position(2);
    const std::vector<Damage> cases{
        {"signature", [](Bytes& a) { a[4] = 'C'; }, "not an QXLIB archive"},
        {"count beyond file",
         [](Bytes& a) {
             a[5] = 3;
             a.resize(7 + 18 * 3 + 17);
         },
         "archive directory exceeds file"},
        {"bytes after the last entry", [](Bytes& a) { a.push_back(0); },
         "invalid archive sentinel"},
        {"sentinel name", [&](Bytes& a) { a[sentinel + 3] = 'X'; }, "invalid archive sentinel"},
        {"sentinel flag", [&](Bytes& a) { a[sentinel + 13] = 4; }, "invalid archive sentinel"},
        {"non-ASCII name", [](Bytes& a) { a[lib_record_position(1) + 1] = 0xC9; },
         "non-ASCII archive name"},
        {"empty name", [](Bytes& a) { set_name(a, 1, ""); }, "unsafe archive name"},
        {"slash", [](Bytes& a) { set_name(a, 0, "A/B"); }, "unsafe archive name"},
        {"backslash", [](Bytes& a) { set_name(a, 0, "..\\X"); }, "unsafe archive name"},
        {"parent", [](Bytes& a) { set_name(a, 0, ".."); }, "unsafe archive name"},
        // Offset 60 lies inside the 61-byte directory, though a byte could be read there.
        {"offset inside directory",
         [](Bytes& a) { patch_u32_le(a, lib_record_position(0) + 14, 60); },
         "archive entry outside data"},
        {"offset past the next", [](Bytes& a) { patch_u32_le(a, lib_record_position(1) + 14, 70); },
         "archive entry outside data"},
        {"flag", [](Bytes& a) { a[lib_record_position(1) + 13] = 1; },
         "unsupported archive compression flag"},
        // The first failing record decides.
        {"name before offset",
         [](Bytes& a) {
             set_name(a, 0, "A/B");
             a[lib_record_position(0) + 13] = 9;
         },
         "unsafe archive name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good;
        c.apply(damaged);
        auto archive = open_bytes(damaged);
        ASSERT_FALSE(archive.has_value());
        expect_error(archive.error(), ErrorKind::InvalidData, c.message);
    }
}

TEST(LibArchive, DirectoryBytesShorterThanTheirCount) {
    const std::vector<std::pair<Bytes, const char*>> cases{
        {bytes_of("QXLI"), "resource truncated"},
        {bytes_of("QXLIA"), "not an QXLIB archive"},
        {bytes_of("QXLIB\x01"), "resource truncated"},
        {build_lib_archive({{"A", bytes_of("a")}}), "resource truncated"},
    };
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message);
        const Resource directory =
            Resource(bytes).first(bytes.size() > 25 ? 42 : bytes.size()); // one byte short
        auto checked = read_lib_archive(directory, 1000);
        ASSERT_FALSE(checked.has_value());
        expect_error(checked.error(), ErrorKind::InvalidData, message);
    }
}

TEST(LibArchive, SizeLimitsHoldAtTheBoundary) {
    constexpr std::uint64_t kLimit = 10;
    // A DCL entry of exactly 2 x 10 + 4 stored bytes: the stream is padded after its end mark.
    Bytes stream = DclStreamBuilder(6).literals("0123456789").end().take();
    ASSERT_LE(stream.size(), 20u);
    stream.resize(20, 0xAA);
    Bytes dcl_at_limit = {10, 0, 0, 0};
    dcl_at_limit.insert(dcl_at_limit.end(), stream.begin(), stream.end());
    Bytes dcl_over = dcl_at_limit;
    dcl_over.push_back(0);
    Bytes declares_more = dcl_at_limit;
    declares_more[0] = 11;

    auto archive = open_bytes(build_lib_archive_records({
        {"STORED10", 0, Bytes(10, 7)},
        {"STORED11", 0, Bytes(11, 7)},
        {"DCL24", 4, dcl_at_limit},
        {"DCL25", 4, dcl_over},
        {"DECLARES11", 4, declares_more},
    }));
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    EXPECT_EQ(read_lib_resource(*archive, "STORED10", kLimit).value(), Bytes(10, 7));
    EXPECT_EQ(read_lib_resource(*archive, "DCL24", kLimit).value(), bytes_of("0123456789"));
    for (const char* name : {"STORED11", "DCL25"})
        expect_error(read_lib_resource(*archive, name, kLimit).error(), ErrorKind::InvalidData,
                     "resource exceeds configured byte limit");
    // The decoded size is checked by the decompressor against the same limit.
    expect_error(read_lib_resource(*archive, "DCL24", 9).error(), ErrorKind::InvalidData,
                 "resource exceeds configured byte limit");
    expect_error(read_lib_resource(*archive, "DECLARES11", kLimit).error(), ErrorKind::InvalidData,
                 "DCL output exceeds configured byte limit");
    // Limits near the top of the range admit any size without wrapping.
    for (std::uint64_t limit : {std::uint64_t{1} << 63, std::numeric_limits<std::uint64_t>::max(),
                                (std::numeric_limits<std::uint64_t>::max() - 4) / 2 + 1})
        EXPECT_TRUE(read_lib_resource(*archive, "DCL25", limit).has_value());
}

TEST(LibArchive, ShortImplodedEntries) {
    auto archive = open_bytes(build_lib_archive_records({
        {"ZERO", 4, {}},
        {"THREE", 4, {1, 0, 0}},
        {"NOSTREAM", 4, {1, 0, 0, 0}},
        {"STOREDZERO", 0, {}},
    }));
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    for (const char* name : {"ZERO", "THREE"})
        expect_error(read_lib_resource_default(*archive, name).error(), ErrorKind::InvalidData,
                     "resource truncated");
    expect_error(read_lib_resource_default(*archive, "NOSTREAM").error(), ErrorKind::InvalidData,
                 "unsupported DCL header (only raw literals supported)");
    EXPECT_TRUE(read_lib_resource_default(*archive, "STOREDZERO").value().empty());
}

TEST(LibArchiveWindow, ReadsNothingOutsideItsWindow) {
    const Bytes inner = build_lib_archive({{"INNER.TXT", bytes_of("inside"), Packing::Dcl}});
    Bytes file = bytes_of("JUNK-BEFORE");
    const std::uint64_t base = file.size();
    file.insert(file.end(), inner.begin(), inner.end());
    const Bytes after = bytes_of("QXLIB-AFTER");
    file.insert(file.end(), after.begin(), after.end());
    const TempFile temp(file);
    auto open = [&](std::uint64_t at, std::uint64_t size) {
        return open_lib_archive_in_file(file::open_file_for_reading(temp.path()).value(),
                                        file.size(), at, size);
    };

    auto archive = open(base, inner.size());
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    EXPECT_EQ(archive->base(), base);
    EXPECT_EQ(read_lib_resource_default(*archive, "inner.txt").value(), bytes_of("inside"));

    // The archive's sentinel names its own size, so a wider window fails on it.
    expect_error(open(base, inner.size() + 1).error(), ErrorKind::InvalidData,
                 "invalid archive sentinel");
    // Windows too small for a header are judged on their own bytes: the bytes after them
    // would complete a signature but are never read.
    const std::uint64_t tail = base + inner.size();
    expect_error(open(tail, 3).error(), ErrorKind::InvalidData, "not an QXLIB archive");
    expect_error(open(tail, 5).error(), ErrorKind::InvalidData, "archive directory exceeds file");
    expect_error(open(tail, 0).error(), ErrorKind::InvalidData, "not an QXLIB archive");
    expect_error(open(0, 4).error(), ErrorKind::InvalidData, "not an QXLIB archive");
    expect_error(open(base, 24).error(), ErrorKind::InvalidData, "archive directory exceeds file");

    expect_error(open(tail, after.size() + 1).error(), ErrorKind::InvalidData,
                 "archive window lies outside the file");
    expect_error(open(std::numeric_limits<std::uint64_t>::max(), 2).error(), ErrorKind::InvalidData,
                 "archive window overflows the file");
}

TEST(LibArchive, ShortFilesAreNotArchives) {
    // Files shorter than a header are judged on the bytes they have.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"", "not an QXLIB archive"},
        {"QX", "not an QXLIB archive"},
        {"QXLIB", "archive directory exceeds file"},
        {"QXLIB\x01", "archive directory exceeds file"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        auto archive = open_bytes(bytes_of(text));
        ASSERT_FALSE(archive.has_value());
        expect_error(archive.error(), ErrorKind::InvalidData, message);
    }
    auto missing = open_lib_archive(std::filesystem::temp_directory_path() / "kerv-absent.lib");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
}

TEST(LibArchive, FileShortenedAfterOpeningGivesAShortRead) {
    const TempFile temp(build_lib_archive({{"DATA", pattern(4000, 3)}}));
    auto archive = open_lib_archive(temp.path());
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    std::filesystem::resize_file(temp.path(), 1000);
    auto read = read_lib_resource_default(*archive, "DATA");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, ErrorKind::UnexpectedEof);
}

TEST(LibArchive, PoisonedLockFailsEveryLaterRead) {
    auto archive = open_bytes(build_lib_archive({{"A", bytes_of("a")}}));
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    EXPECT_THROW(archive->source().with_lock("archive file lock poisoned",
                                             [](const file::File&) -> FormatResult<void> {
                                                 throw std::logic_error("reader stopped");
                                             }),
                 std::logic_error);
    for (int attempt = 0; attempt < 2; ++attempt)
        expect_error(read_lib_resource_default(*archive, "A").error(), ErrorKind::Other,
                     "archive file lock poisoned");
    // A missing name is still found missing before the lock is taken.
    EXPECT_EQ(read_lib_resource_default(*archive, "B").error().kind, ErrorKind::NotFound);
}

TEST(LibArchive, ThreadsReadDifferentEntriesOfOneArchive) {
    const Bytes first = pattern(70000, 5);
    const Bytes second = pattern(50000, 11);
    const TempFile temp(
        build_lib_archive({{"FIRST", first, Packing::Dcl}, {"SECOND", second, Packing::Stored}}));
    auto archive = open_lib_archive(temp.path());
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    auto reader = [&](const char* name, const Bytes& expected, int& good) {
        for (int i = 0; i < 40; ++i) {
            auto read = read_lib_resource_default(*archive, name);
            good += read.has_value() && *read == expected;
        }
    };
    int good_first = 0;
    int good_second = 0;
    std::thread a(reader, "FIRST", std::cref(first), std::ref(good_first));
    std::thread b(reader, "second", std::cref(second), std::ref(good_second));
    a.join();
    b.join();
    EXPECT_EQ(good_first, 40);
    EXPECT_EQ(good_second, 40);
}

} // namespace
