#include "kerv_formats/esa.hpp"

#include "kerv_test_support/archives.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace kerv_formats;
using namespace kerv_formats::esa;
using namespace kerv_test_support;
using kerv_formats::lib::read_lib_resource_default;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

void expect_error(const FormatError& error, ErrorKind kind, const std::string& message) {
    EXPECT_EQ(error.kind, kind);
    EXPECT_EQ(error.text(), message);
}

// A container whose entries are raw records followed by `data`, which starts right after the
// directory; offsets in the records count from the start of `data`.
Bytes container_with(std::vector<EsaFixtureRecord> records, const Bytes& data) {
    const std::size_t start = build_esa_directory(records).size();
    for (auto& r : records)
        r.offset += static_cast<std::uint32_t>(start);
    Bytes out = build_esa_directory(records);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

EsaFixtureRecord record(std::string name, std::uint32_t offset, std::uint32_t stored,
                        std::string method = "NULL", std::optional<std::uint32_t> decoded = {}) {
    EsaFixtureRecord r;
    r.name = std::move(name);
    r.offset = offset;
    r.stored_size = stored;
    r.decoded_size = decoded.value_or(stored);
    r.method = std::move(method);
    return r;
}

TEST(EsaContainer, ListsReadsAndOpensArchivesInPlace) {
    const Bytes readme = bytes_of("Install the game.\r\nInstall the game.\r\n");
    const Bytes exe(3000, 0x90);
    const Bytes archive =
        build_lib_archive({{"F18.PT", bytes_of("NAME F18"), Packing::Dcl}, {"A.TXT", {'a'}}});
    auto temp = std::make_unique<TempFile>(build_esa_container({
        {"README.TXT", readme, Packing::Stored, "DOCS"},
        {"VH.EXE", exe, Packing::Dcl, "PROGRAM"},
        {"VH_1.LIB", archive, Packing::Stored, "DATA"},
    }));
    auto container = std::make_optional(open_esa_container(temp->path()).value());
    ASSERT_EQ(container->entries().size(), 3u);
    const EsaEntry& exe_entry = container->entries()[1];
    EXPECT_EQ(exe_entry.name, "VH.EXE");
    EXPECT_EQ(exe_entry.group, "PROGRAM");
    EXPECT_EQ(exe_entry.method, EsaMethod::Dcl);
    EXPECT_EQ(exe_entry.decoded_size, exe.size());
    EXPECT_EQ(exe_entry.offset, container->entries()[0].offset + readme.size());

    EXPECT_EQ(read_esa_entry(*container, "readme.txt", 1 << 20).value(), readme);
    EXPECT_EQ(read_esa_entry(*container, "vh.exe", 1 << 20).value(), exe);
    expect_error(read_esa_entry(*container, "Setup.Exe", 1 << 20).error(), ErrorKind::NotFound,
                 "missing container entry Setup.Exe");
    expect_error(open_archive_in_container(*container, "Setup.Exe").error(), ErrorKind::NotFound,
                 "missing container entry Setup.Exe");

    auto lib = open_archive_in_container(*container, "vh_1.lib");
    ASSERT_TRUE(lib.has_value()) << lib.error().text();
    EXPECT_EQ(lib->base(), container->entries()[2].offset);
    // The archive keeps its own handle: it reads after the container and its file name are gone.
    container.reset();
    temp.reset();
    EXPECT_EQ(read_lib_resource_default(*lib, "f18.pt").value(), bytes_of("NAME F18"));
    EXPECT_EQ(read_lib_resource_default(*lib, "A.TXT").value(), Bytes{'a'});
}

TEST(EsaContainer, Signature) {
    Bytes head = bytes_of(kEsaSignature);
    EXPECT_FALSE(is_esa_container(head));
    head.push_back(0);
    EXPECT_TRUE(is_esa_container(head));
    head.back() = 1;
    EXPECT_FALSE(is_esa_container(head));
    head.back() = 0;
    head[0] = 'b';
    EXPECT_FALSE(is_esa_container(head));
}

struct DirectoryCase {
    const char* what;
    Bytes head;
    std::string message;
};

TEST(EsaDirectory, DamagedDirectoriesAreRefused) {
    const Bytes bare = build_esa_directory({});
    const Bytes no_end(bare.begin(), bare.end() - 1);
    Bytes cut_number = build_esa_directory({record("A", 0, 0)});
    cut_number.resize(cut_number.size() - 3);
    const std::string long_name(256, 'N');
    const std::vector<DirectoryCase> cases{
        {"short", bytes_of("BRELMARK"), "not an Brelmark installer container"},
        {"signature only", bytes_of(kEsaSignature), "not an Brelmark installer container"},
        {"no end mark", no_end, "container directory truncated"},
        {"cut inside a number", cut_number, "container directory truncated"},
        {"long entry name", build_esa_directory({record(long_name, 0, 0)}),
         "container entry name is too long"},
        {"long group name", build_esa_directory({[&] {
             auto r = record("A", 0, 0);
             r.group = long_name;
             return r;
         }()}),
         "container group name is too long"},
        {"unprintable group", build_esa_directory({[] {
             auto r = record("A", 0, 0);
             r.group = "TAB\tGROUP";
             return r;
         }()}),
         "container group name is not printable ASCII"},
        {"unprintable name", build_esa_directory({record("\x7F", 0, 0)}),
         "container entry name is not printable ASCII"},
        {"long method", build_esa_directory({record("A", 0, 0, long_name)}),
         "container method name is too long"},
        {"lower-case method", build_esa_directory({record("A", 0, 0, "pkwa")}),
         "unsupported container compression method pkwa"},
        {"unknown method", build_esa_directory({record("A", 0, 0, "NULL ")}),
         "unsupported container compression method NULL "},
        {"outside the file", build_esa_directory({record("A", 0, 0), record("FAR", 400, 101)}),
         "container entry FAR lies outside the file"},
        {"same offset", build_esa_directory({record("FIRST", 100, 10), record("SECOND", 100, 10)}),
         "container entries FIRST and SECOND overlap"},
        {"overlap in offset order",
         build_esa_directory(
             {record("LATE", 150, 10), record("EARLY", 100, 51), record("EMPTY", 120, 0)}),
         "container entries EARLY and LATE overlap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto entries = read_esa_container(c.head, 500);
        ASSERT_FALSE(entries.has_value());
        expect_error(entries.error(), ErrorKind::InvalidData, c.message);
    }

    // The accepted forms next to those limits.
    auto ok = read_esa_container(
        build_esa_directory({record(std::string(255, 'N'), 100, 50), record("TOUCH", 150, 10),
                             record("INSIDE", 120, 0), record(".", 0, 0, "PKWA")}),
        160);
    ASSERT_TRUE(ok.has_value()) << ok.error().text();
    EXPECT_EQ(ok->size(), 4u);
    EXPECT_EQ(ok->back().method, EsaMethod::Dcl);
    const Bytes empty = bytes_of(std::string(kEsaSignature) + std::string(2, '\0'));
    EXPECT_TRUE(read_esa_container(empty, empty.size()).value().empty());
}

TEST(EsaDirectory, AtMost1024Entries) {
    std::vector<EsaFixtureRecord> records(1024, record("E", 0, 0));
    EXPECT_EQ(read_esa_container(build_esa_directory(records), 0).value().size(), 1024u);
    records.push_back(record("ONE-MORE", 0, 0));
    expect_error(read_esa_container(build_esa_directory(records), 0).error(),
                 ErrorKind::InvalidData, "container directory lists too many entries");
}

TEST(EsaContainer, OnlyTheFirstMebibyteIsDirectory) {
    // A name whose zero byte lies past the first 1 MiB: the directory is truncated, though the
    // whole file would hold the end of the name.
    Bytes file = bytes_of(std::string(kEsaSignature) + '\0');
    file.resize(1024 * 1024 + 16, 'A');
    file.push_back(0);
    file.push_back(0);
    const TempFile temp(file);
    auto container = open_esa_container(temp.path());
    ASSERT_FALSE(container.has_value());
    expect_error(container.error(), ErrorKind::InvalidData, "container directory truncated");

    const TempFile tiny(bytes_of(std::string(kEsaSignature) + '\0'));
    expect_error(open_esa_container(tiny.path()).error(), ErrorKind::InvalidData,
                 "container directory truncated");
}

// Entry reads on one container of assorted entries.
class EsaEntryRead : public ::testing::Test {
protected:
    void SetUp() override {
        stream_ = DclStreamBuilder(6).literals("0123456789").end().take();
        Bytes padded = stream_; // exactly 2 x 10 + 16 stored bytes
        padded.resize(36, 0xEE);
        Bytes data;
        std::vector<EsaFixtureRecord> records;
        const auto add = [&](std::string name, const Bytes& bytes, std::string method,
                             std::optional<std::uint32_t> decoded = {}) {
            records.push_back(record(std::move(name), static_cast<std::uint32_t>(data.size()),
                                     static_cast<std::uint32_t>(bytes.size()), std::move(method),
                                     decoded));
            data.insert(data.end(), bytes.begin(), bytes.end());
        };
        add("TEN", Bytes(10, 't'), "NULL");
        add("ELEVEN", Bytes(11, 'e'), "NULL");
        add("ten", Bytes(10, 'x'), "NULL");
        add("SIZES", Bytes(21, 's'), "NULL", 20);
        add("PADDED", padded, "PKWA", 10);
        Bytes longer = padded;
        longer.push_back(0xEE);
        add("PADDED37", longer, "PKWA", 10);
        add("DECLARES11", stream_, "PKWA", 11);
        add("CODED", {0x01, 0x06, 0x00}, "PKWA", 1);
        add("DICT10", {0x00, 0x0A, 0x00}, "PKWA", 1);
        add("ONEBYTE", {0x00}, "PKWA", 1);
        add("TRUNCATED", Bytes(stream_.begin(), stream_.end() - 2), "PKWA", 10);
        temp_ = std::make_unique<TempFile>(container_with(records, data));
        auto opened = open_esa_container(temp_->path());
        ASSERT_TRUE(opened.has_value()) << opened.error().text();
        container_.emplace(std::move(opened).value());
    }

    Bytes stream_;
    std::unique_ptr<TempFile> temp_;
    std::optional<EsaContainer> container_;
};

TEST_F(EsaEntryRead, LimitsAndStoredForms) {
    constexpr std::uint64_t kLimit = 10;
    EXPECT_EQ(read_esa_entry(*container_, "ten", kLimit).value(), Bytes(10, 't'));
    EXPECT_EQ(read_esa_entry(*container_, "PADDED", kLimit).value(), bytes_of("0123456789"));
    const std::vector<std::pair<const char*, const char*>> cases{
        {"ELEVEN", "container entry exceeds configured byte limit"},
        {"PADDED37", "container entry exceeds configured byte limit"},
        {"DECLARES11", "container entry exceeds configured byte limit"},
        {"SIZES", "stored container entry SIZES declares a different decoded size"},
        {"coded", "unsupported DCL header 01 06 in container entry CODED"},
        {"Dict10", "unsupported DCL header 00 0A in container entry DICT10"},
        {"ONEBYTE", "truncated container DCL stream"},
        {"TRUNCATED", "truncated DCL bitstream"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        auto read = read_esa_entry(*container_, name, name == std::string("SIZES") ? 100 : kLimit);
        ASSERT_FALSE(read.has_value());
        expect_error(read.error(), ErrorKind::InvalidData, message);
    }
    // With room for the declared size, the decoder finds the end mark too early.
    expect_error(read_esa_entry(*container_, "DECLARES11", 11).error(), ErrorKind::InvalidData,
                 "DCL output size mismatch");
    EXPECT_TRUE(read_esa_entry(*container_, "PADDED37", ~std::uint64_t{0}).has_value());
}

TEST_F(EsaEntryRead, CompressedEntriesDoNotOpenInPlace) {
    // The file is gone, so an attempt to open it would fail differently.
    temp_.reset();
    expect_error(open_archive_in_container(*container_, "padded").error(), ErrorKind::InvalidData,
                 "container entry PADDED is compressed and cannot be read in place");
#ifndef _WIN32
    // Windows keeps the name of a deleted file until its last open handle closes.
    EXPECT_EQ(open_archive_in_container(*container_, "TEN").error().kind, ErrorKind::NotFound);
#endif
}

TEST_F(EsaEntryRead, PoisonedLockFailsEveryLaterRead) {
    EXPECT_THROW(container_->source().with_lock("container file lock poisoned",
                                                [](const file::File&) -> FormatResult<void> {
                                                    throw std::logic_error("reader stopped");
                                                }),
                 std::logic_error);
    for (const char* name : {"TEN", "PADDED"})
        expect_error(read_esa_entry(*container_, name, 100).error(), ErrorKind::Other,
                     "container file lock poisoned");
}

TEST(EsaContainer, ArchiveWindowMustFitTheFileAtOpening) {
    const Bytes archive = build_lib_archive({{"A", bytes_of("a")}});
    const TempFile temp(build_esa_container({{"DATA.LIB", archive}, {"NOTLIB", bytes_of("xyz")}}));
    auto container = open_esa_container(temp.path());
    ASSERT_TRUE(container.has_value()) << container.error().text();
    expect_error(open_archive_in_container(*container, "NOTLIB").error(), ErrorKind::InvalidData,
                 "not an QXLIB archive");
    std::filesystem::resize_file(temp.path(), container->entries()[0].offset + archive.size() - 1);
    expect_error(open_archive_in_container(*container, "DATA.LIB").error(), ErrorKind::InvalidData,
                 "archive window lies outside the file");
}

} // namespace
