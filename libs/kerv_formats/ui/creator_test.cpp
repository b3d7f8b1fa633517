#include "kerv_formats/ui/creator.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/pe.hpp"
#include "kerv_test_support/retail_image.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::ui::creator;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::ui::fingerprint::kBuild102F;
using kerv_formats::ui::fingerprint::kBuild10Disc;
using kerv_formats::ui::fingerprint::ReviewedBuild;
using kerv_formats::ui::fingerprint::sha256_digest;
using kerv_test_support::ByteBuilder;
using kerv_test_support::PeBuilder;
using kerv_test_support::RetailImageBuilder;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

using kerv_test_support::expect_invalid;

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// ----------------------------------------------------------------------------------------------
// Image headers and address lookups.

TEST(RetailImage, ReadsTheSectionTable) {
    PeBuilder pe;
    pe.image_base(0x400000);
    pe.add_section(".text", Bytes(0x30, 0x90), 0x1000, 0x100);
    pe.add_section(".data", Bytes(0x20, 1), 0x3000, 0x20);
    const Bytes bytes = pe.build();
    const auto image = parse_retail_image(bytes);
    ASSERT_TRUE(image.has_value()) << image.error().text();
    EXPECT_EQ(image->bytes.data(), bytes.data());
    ASSERT_EQ(image->sections.size(), 2u);
    const auto layout = pe.layout();
    EXPECT_EQ(image->sections[0], (ImageSection{0x401000, 0x30, layout.raw_offsets[0], true}));
    EXPECT_EQ(image->sections[1], (ImageSection{0x403000, 0x20, layout.raw_offsets[1], false}));
}

TEST(RetailImage, RefusesMalformedHeaders) {
    const auto with = [](const std::function<void(PeBuilder&)>& change) {
        PeBuilder pe;
        pe.add_section(".text", Bytes(16, 0x90), 0x1000, 16);
        change(pe);
        return pe.build();
    };
    const auto mz_only = [](std::size_t size) {
        Bytes b(size, 0);
        b[0] = 'M';
        b[1] = 'Z';
        return b;
    };
    Bytes header_far = with([](PeBuilder&) {});
    header_far[60] = 0xF0; // header position beyond the file
    header_far[61] = 0xFF;
    Bytes short_header = mz_only(66);
    short_header[60] = 62; // "PE\0\0" would need bytes 62 to 65; the machine field is missing
    short_header[62] = 'P';
    short_header[63] = 'E';

    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"one byte", Bytes{'M'}, "resource truncated"},
        {"no MZ", Bytes(64, 0), "missing MZ"},
        {"63 bytes", mz_only(63), "resource truncated"},
        {"header beyond file", header_far, "resource truncated"},
        {"machine field beyond file", short_header, "resource truncated"},
        {"PL signature", with([](PeBuilder& pe) { pe.pl_signature(); }), "expected i386 PE"},
        {"x86-64", with([](PeBuilder& pe) { pe.machine(0x8664); }), "expected i386 PE"},
        {"no sections", with([](PeBuilder& pe) { pe.section_count_field(0); }),
         "invalid PE header"},
        {"33 sections", with([](PeBuilder& pe) { pe.section_count_field(33); }),
         "invalid PE header"},
        {"optional header of 95 bytes", with([](PeBuilder& pe) { pe.optional_header_size(95); }),
         "invalid PE header"},
        {"PE32+ magic", with([](PeBuilder& pe) { pe.optional_header_magic(0x20B); }),
         "invalid PE header"},
        {"section table beyond file", with([](PeBuilder& pe) { pe.section_count_field(32); }),
         "resource truncated"},
        {"raw data beyond file",
         with([](PeBuilder& pe) { pe.section(0).raw_size_field = 0x10000; }), "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_invalid(parse_retail_image(c.bytes), c.message);
    }

    // The smallest optional header accepted.
    EXPECT_TRUE(parse_retail_image(with([](PeBuilder& pe) { pe.optional_header_size(96); })));
}

TEST(RetailImage, LookupsStayInsideRawData) {
    // Code: raw data shorter than the virtual size; data: a section after it.
    PeBuilder pe;
    pe.add_section(".text", Bytes(32, 0x90), 0x1000, 0x1000);
    pe.add_section(".data", Bytes(16, 0), 0x1020, 16);
    const Bytes bytes = pe.build();
    const auto image = parse_retail_image(bytes).value();
    const std::uint64_t code_raw = pe.layout().raw_offsets[0];
    const std::uint64_t data_raw = pe.layout().raw_offsets[1];

    EXPECT_EQ(code_position(image, 0x401000, 32).value(), code_raw);
    EXPECT_EQ(code_position(image, 0x40101A, 6).value(), code_raw + 26);
    expect_invalid(code_position(image, 0x40101B, 6), "table outside expected section");
    // Far beyond the raw data but inside the virtual size.
    expect_invalid(code_position(image, 0x401100, 6), "table outside expected section");
    expect_invalid(code_position(image, 0x400FFF, 1), "table outside expected section");
    // A data address is not code, and a code address is not data.
    expect_invalid(code_position(image, 0x401020, 4), "table outside expected section");
    expect_invalid(data_position(image, 0x401000), "table outside expected section");

    EXPECT_EQ(data_position(image, 0x401020).value(), data_raw);
    EXPECT_EQ(data_position(image, 0x40102F).value(), data_raw + 15);
    expect_invalid(data_position(image, 0x401030), "table outside expected section");
}

// ----------------------------------------------------------------------------------------------
// Option lists.

constexpr std::uint32_t kCodeVa = 0x401000;
constexpr std::uint32_t kDataVa = 0x402000;

// An image with a routine returning `list_address` at the start of its code and `list` at the
// start of its data.
Bytes option_image(const Bytes& list, std::uint32_t list_address = kDataVa,
                   std::uint8_t opcode = 0xB8, std::uint8_t ret = 0xC3) {
    Bytes code = ByteBuilder().u8(opcode).u32(list_address).u8(ret).zeros(10).take();
    PeBuilder pe;
    pe.add_section(".text", code, kCodeVa - 0x400000, static_cast<std::uint32_t>(code.size()));
    pe.add_section(".data", list, kDataVa - 0x400000, static_cast<std::uint32_t>(list.size()));
    return pe.build();
}

Bytes stored_list(const Texts& texts, bool terminated = true) {
    ByteBuilder b;
    for (const std::string& text : texts)
        b.text(text).u8(0);
    if (terminated)
        b.u8(0);
    return b.take();
}

FormatResult<Texts> read_list(const Bytes& image, std::uint64_t routine = kCodeVa) {
    KERV_TRY(const RetailImage parsed, parse_retail_image(image));
    return read_option_list(parsed, routine);
}

TEST(OptionList, ReadsTextsUpToTheEmptyText) {
    // The list ends at the first empty text; what follows is not read.
    const Bytes image = option_image(stored_list({"Clear", "Fog", "Storm at night"}));
    EXPECT_EQ(read_list(image).value(), (Texts{"Clear", "Fog", "Storm at night"}));

    const Texts full(256, "x");
    EXPECT_EQ(read_list(option_image(stored_list(full))).value(), full);
    const Texts longest(50, std::string(160, '~'));
    EXPECT_EQ(read_list(option_image(stored_list(longest))).value(), longest);
}

TEST(OptionList, RefusesBadLists) {
    Texts too_many(257, "A");
    // 51 texts of 161 bytes each pass the 8192-byte bound before the list ends.
    Texts too_long_list(51, std::string(160, 'L'));
    struct Case {
        const char* name;
        Bytes list;
        const char* message;
    };
    const Case cases[] = {
        {"first byte zero", Bytes{0, 'A', 0, 0}, "empty list"},
        {"257 texts", stored_list(too_many), "too many options"},
        {"text of 161 characters", stored_list({std::string(161, 'a')}), "invalid option text"},
        {"DEL byte", stored_list({"ab\x7F"}), "invalid option text"},
        {"tab", stored_list({"a\tb"}), "invalid option text"},
        {"high byte", stored_list({"caf\xE9"}), "invalid option text"},
        {"8192 bytes without an end", stored_list(too_long_list), "unterminated list"},
        {"runs off the data section", stored_list({"Clear", "Fog"}, false),
         "table outside expected section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_invalid(read_list(option_image(c.list)), c.message);
    }
}

TEST(OptionList, RefusesAnythingButAConstantPointerRoutine) {
    const Bytes list = stored_list({"One"});
    expect_invalid(read_list(option_image(list, kDataVa, 0xB8, 0xC2)),
                   "unreviewed constant pointer grammar");
    expect_invalid(read_list(option_image(list, kDataVa, 0xB9, 0xC3)),
                   "unreviewed constant pointer grammar");
    // The routine must be code and the list must be data.
    expect_invalid(read_list(option_image(list), kDataVa), "table outside expected section");
    expect_invalid(read_list(option_image(list, kCodeVa)), "table outside expected section");
    // Six bytes of code are needed: the routine may not start in the last five.
    const std::uint64_t code_end = kCodeVa + 16;
    expect_invalid(read_list(option_image(list), code_end - 5), "table outside expected section");
}

// ----------------------------------------------------------------------------------------------
// Creator tables of a reviewed layout.

ReviewedBuild with_digest(ReviewedBuild build, const std::string& digest) {
    build.sha256 = digest;
    return build;
}

TEST(CreatorTables, ReadFromBothReviewedLayouts) {
    for (const ReviewedBuild* build : {&kBuild10Disc, &kBuild102F}) {
        SCOPED_TRACE(build->name);
        RetailImageBuilder retail(*build);
        // A slot the contract fills left empty through the first placeholder, and a list of
        // its own elsewhere.
        retail.option_list(4, {}).option_list(5, {"Only one"});
        const Bytes image = retail.build();

        const auto tables = read_creator_tables(*build, image);
        ASSERT_TRUE(tables.has_value()) << tables.error().text();
        EXPECT_EQ(*tables, retail.creator_tables());
        for (std::size_t slot : {0, 1, 2, 4, 6, 9, 29, 30})
            EXPECT_TRUE(tables->option_lists[slot].empty()) << slot;
        EXPECT_EQ(tables->option_lists[3].size(), 60u);
        EXPECT_EQ(tables->option_lists[5], Texts{"Only one"});
        EXPECT_EQ(tables->extra_lists[15].size(), 8u);

        // The same bytes under the other build's record are not readable.
        const ReviewedBuild& other = build == &kBuild10Disc ? kBuild102F : kBuild10Disc;
        EXPECT_FALSE(read_creator_tables(other, image).has_value());
    }
}

TEST(CreatorTables, ReviewedReadFingerprintsFirst) {
    const Bytes image = RetailImageBuilder(kBuild102F).build();
    const auto refused = read_reviewed_creator_tables(image);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "VH.EXE build " + sha256_digest(image) +
                                          " has not been reviewed; only 1.0 (disc) and 1.02F are");

    const std::string digest = sha256_digest(image);
    const std::array<ReviewedBuild, 2> builds = {with_digest(kBuild10Disc, ""),
                                                 with_digest(kBuild102F, digest)};
    const auto tables = read_reviewed_creator_tables(image, builds);
    ASSERT_TRUE(tables.has_value()) << tables.error().text();
    EXPECT_EQ(*tables, RetailImageBuilder(kBuild102F).creator_tables());
}

TEST(CreatorTables, ErrorsOfAnyListEndTheRead) {
    const ReviewedBuild& build = kBuild102F;
    struct Case {
        const char* name;
        std::function<void(RetailImageBuilder&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"bad option list", [](auto& r) { r.option_list(17, {"tab\there"}); },
         "invalid option text"},
        {"empty stored list", [](auto& r) { r.option_list_bytes(31, {0}); }, "empty list"},
        {"bad extra list", [](auto& r) { r.extra_list(15, {std::string(161, 'e')}); },
         "invalid option text"},
        {"empty extra list", [](auto& r) { r.extra_list(0, {}); }, "empty list"},
        {"entry into data",
         [](auto& r) { r.option_table_entry(3, kerv_test_support::kRetailListsVa); },
         "table outside expected section"},
        {"entry not a routine",
         [&](auto& r) { r.option_table_entry(3, kerv_test_support::kRetailCodeVa); },
         "unreviewed constant pointer grammar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RetailImageBuilder retail(build);
        c.change(retail);
        expect_invalid(read_creator_tables(build, retail.build()), c.message);
    }

    // Routine tables that are not in code, or not whole.
    const Bytes image = RetailImageBuilder(build).build();
    ReviewedBuild moved = build;
    moved.creator_addresses[0] = kerv_test_support::kRetailListsVa;
    expect_invalid(read_creator_tables(moved, image), "table outside expected section");
    moved = build;
    moved.creator_addresses[0] =
        kerv_test_support::kRetailCodeVa + kerv_test_support::kRetailCodeBytes - 236;
    expect_invalid(read_creator_tables(moved, image), "table outside expected section");
    moved = build;
    moved.creator_addresses[3] =
        kerv_test_support::kRetailCodeVa + kerv_test_support::kRetailCodeBytes - 60;
    expect_invalid(read_creator_tables(moved, image), "table outside expected section");
    expect_invalid(read_creator_tables(build, Bytes{'M', 'Z'}), "resource truncated");
}

TEST(CreatorTables, OptionRoutineTableNeedsAllItsCode) {
    // The table is written where the record says, so its 30 used entries are valid routines;
    // only the code left after it decides. 240 bytes of code are needed, not just the 120 the
    // entries use.
    constexpr std::uint32_t kCodeEnd =
        kerv_test_support::kRetailCodeVa + kerv_test_support::kRetailCodeBytes;
    for (const std::uint32_t room : {240u, 239u, 120u}) {
        SCOPED_TRACE(room);
        ReviewedBuild moved = kBuild102F;
        moved.creator_addresses[0] = kCodeEnd - room;
        RetailImageBuilder retail(moved);
        const auto tables = read_creator_tables(moved, retail.build());
        if (room >= 240) {
            ASSERT_TRUE(tables.has_value()) << tables.error().text();
            EXPECT_EQ(*tables, retail.creator_tables());
        } else {
            expect_invalid(tables, "table outside expected section");
        }
    }
}

// ----------------------------------------------------------------------------------------------
// The cache.

CreatorTables contract_tables() {
    return RetailImageBuilder(kBuild102F).creator_tables();
}

// Cache bytes of any lists, written without the writer's checks.
Bytes raw_cache(const std::vector<Texts>& lists) {
    ByteBuilder b;
    b.text("KERVQM01");
    for (const Texts& list : lists) {
        b.u16(static_cast<std::uint16_t>(list.size()));
        for (const std::string& text : list)
            b.u16(static_cast<std::uint16_t>(text.size())).text(text);
    }
    return b.take();
}

std::vector<Texts> lists_of(const CreatorTables& tables) {
    std::vector<Texts> lists(tables.option_lists.begin(), tables.option_lists.end());
    lists.insert(lists.end(), tables.extra_lists.begin(), tables.extra_lists.end());
    return lists;
}

TEST(CreatorCache, RoundTripsTablesFromTheExecutable) {
    RetailImageBuilder retail(kBuild10Disc);
    retail.option_list(13, Texts(16, std::string(160, '~')));
    retail.extra_list(2, {" ", "!", "#", "$", "%", "&", "'", "()"});
    const auto tables = read_creator_tables(kBuild10Disc, retail.build());
    ASSERT_TRUE(tables.has_value()) << tables.error().text();

    const auto cache = write_creator_cache(*tables);
    ASSERT_TRUE(cache.has_value()) << cache.error().text();
    EXPECT_EQ(*cache, raw_cache(lists_of(*tables)));
    const auto read = read_creator_cache(*cache);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(*read, *tables);
}

TEST(CreatorCache, SizeAndMagic) {
    const Bytes valid = write_creator_cache(contract_tables()).value();
    ASSERT_LT(valid.size(), kMaxCreatorCacheBytes);

    Bytes at_bound = valid;
    at_bound.resize(kMaxCreatorCacheBytes, 0);
    expect_invalid(read_creator_cache(at_bound), "trailing creator data");
    Bytes over = at_bound;
    over.push_back(0);
    expect_invalid(read_creator_cache(over), "invalid creator cache");

    expect_invalid(read_creator_cache(text_bytes("KERVQM0")), "resource truncated");
    expect_invalid(read_creator_cache(text_bytes("KERVQM01")), "resource truncated");
    Bytes other_magic = valid;
    other_magic[7] = '2';
    expect_invalid(read_creator_cache(other_magic), "invalid creator cache");
}

TEST(CreatorCache, RefusesMalformedRecords) {
    const std::vector<Texts> good = lists_of(contract_tables());
    const auto changed = [&](const std::function<void(std::vector<Texts>&)>& change) {
        std::vector<Texts> lists = good;
        change(lists);
        return raw_cache(lists);
    };
    Bytes extra_byte = raw_cache(good);
    extra_byte.push_back(0);
    Bytes cut_text = raw_cache(good);
    cut_text.resize(cut_text.size() - 1);
    Bytes cut_length = raw_cache(std::vector<Texts>(good.begin(), good.end() - 1));
    cut_length.push_back(8); // count of the last list
    cut_length.push_back(0);
    cut_length.push_back(3); // one byte of a length
    Bytes zero_length = raw_cache(std::vector<Texts>(good.begin(), good.begin() + 3));
    ByteBuilder zero;
    zero.bytes(zero_length).u16(1).u16(0);

    struct Case {
        const char* name;
        Bytes cache;
        const char* message;
    };
    const Case cases[] = {
        {"one count off", changed([](auto& l) { l[20].pop_back(); }), "creator field contract"},
        {"a list where none belongs", changed([](auto& l) { l[1] = {"x"}; }),
         "creator field contract"},
        {"trailing byte", extra_byte, "trailing creator data"},
        {"trailing byte and a count off",
         [&] {
             Bytes b = changed([](auto& l) { l[48].pop_back(); });
             b.push_back(0);
             return b;
         }(),
         "trailing creator data"},
        {"48 lists", raw_cache(std::vector<Texts>(good.begin(), good.end() - 1)),
         "resource truncated"},
        {"text cut short", cut_text, "resource truncated"},
        {"length cut short", cut_length, "resource truncated"},
        {"257 texts", changed([](auto& l) { l[3] = Texts(257, "a"); }), "creator list too long"},
        {"text of 161", changed([](auto& l) { l[3][0] = std::string(161, 'a'); }),
         "creator text length"},
        {"empty text", zero.take(), "creator text length"},
        {"DEL byte", changed([](auto& l) { l[40][2] = "a\x7F"; }), "creator text encoding"},
        {"tab", changed([](auto& l) { l[40][2] = "a\tb"; }), "creator text encoding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_invalid(read_creator_cache(c.cache), c.message);
    }

    // 160 characters and 256 texts are within the format (the contract fails only after).
    const auto longest =
        read_creator_cache(changed([](auto& l) { l[3][59] = std::string(160, 'z'); }));
    ASSERT_TRUE(longest.has_value()) << longest.error().text();
    EXPECT_EQ(longest->option_lists[3][59], std::string(160, 'z'));
    expect_invalid(read_creator_cache(changed([](auto& l) { l[3] = Texts(256, "a"); })),
                   "creator field contract");
}

TEST(CreatorCache, WriterRefusesWhatTheReaderWouldRefuse) {
    CreatorTables tables = contract_tables();
    tables.option_lists[0] = {"not read from the executable"};
    expect_invalid(write_creator_cache(tables), "creator field contract");

    tables = contract_tables();
    tables.extra_lists[5].pop_back();
    expect_invalid(write_creator_cache(tables), "creator field contract");

    tables = contract_tables();
    tables.option_lists[13][0] = std::string(161, 'a');
    expect_invalid(write_creator_cache(tables), "creator text length");
    tables.option_lists[13][0].clear();
    expect_invalid(write_creator_cache(tables), "creator text length");
    tables.option_lists[13][0] = "line\nbreak";
    expect_invalid(write_creator_cache(tables), "creator text encoding");
}

TEST(CreatorResources, NamesTheCreatorNeeds) {
    for (const char* name : {"F18.PT", "M61.JT", "$F18.PIC", "$.PIC", "X.PT", "&ARMDRIP.11K",
                             "&ARMBLLT.5K", "&ARMWPN.5K", "QUIKMIS3.PIC", "QM_MENU.MNU",
                             "ARMPLANE.MNU", "DIAL00.PIC", "DIAL04.PIC", "ROCKER00.PIC"})
        EXPECT_TRUE(is_creator_resource(name)) << name;
    for (const char* name : {"f18.pt", "PT", ".P", "$PIC", "$.pic", "F18.PIC", "DIAL01.PIC",
                             "&ARMDRIP.5K", "QUIKMIS3.PIC ", "F18.PTX", ""})
        EXPECT_FALSE(is_creator_resource(name)) << name;
}

} // namespace
