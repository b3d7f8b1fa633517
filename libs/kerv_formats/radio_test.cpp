#include "kerv_formats/radio.hpp"

#include "kerv_test_support/pe.hpp"
#include "kerv_test_support/retail_image.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::radio;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::ui::fingerprint::kBuild102F;
using kerv_formats::ui::fingerprint::kBuild10Disc;
using kerv_formats::ui::fingerprint::ReviewedBuild;
using kerv_formats::ui::fingerprint::sha256_digest;
using kerv_test_support::kRetailDataSection;
using kerv_test_support::kRetailDataVa;
using kerv_test_support::PeBuilder;
using kerv_test_support::RetailImageBuilder;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

TEST(RadioSpeechTable, RunsOfPairsInReadingOrder) {
    const auto& table = radio_speech_table();
    EXPECT_EQ(table.front().key, "^NUM00");
    EXPECT_EQ(table.front().address, 0x4FEF10u);
    EXPECT_EQ(table[28].key, "^WHITE");
    EXPECT_EQ(table[28].address, 0x4FEF10u + 28 * 8);
    EXPECT_EQ(table[29].key, "^LOW");
    EXPECT_EQ(table[29].address, 0x4FF020u);
    EXPECT_EQ(table[56].key, "^BEARING");
    EXPECT_EQ(table[56].address, 0x4FF120u);
    EXPECT_EQ(table.back().key, "^BANSVIR");
    EXPECT_EQ(table.back().address, 0x4FF9B0u);

    // Keys are distinct sample names and pairs never overlap.
    std::set<std::string_view> keys;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(keys.insert(table[i].key).second) << table[i].key;
        EXPECT_TRUE(is_speech_resource_name(std::string(table[i].key) + ".5K")) << table[i].key;
        if (i > 0) {
            EXPECT_GE(table[i].address, table[i - 1].address + 8) << table[i].key;
        }
    }
}

TEST(Radio, ReadsTextsOfBothReviewedLayouts) {
    for (const ReviewedBuild* build : {&kBuild10Disc, &kBuild102F}) {
        SCOPED_TRACE(build->name);
        RetailImageBuilder retail(*build);
        retail.radio_text("^NUM00", "Zero").radio_text("^BANSVIR", std::string(127, '~'));
        const Bytes image = retail.build();

        const auto texts = read_radio(*build, image);
        ASSERT_TRUE(texts.has_value()) << texts.error().text();
        EXPECT_EQ(*texts, retail.radio_texts());
        EXPECT_EQ(texts->size(), kRadioSpeechEntries);
        EXPECT_EQ(texts->at("KERV_RADIO_^NUM00"), "Zero");
        EXPECT_EQ(texts->at("KERV_RADIO_^BANSVIR"), std::string(127, '~'));
        EXPECT_EQ(texts->at("KERV_RADIO_^MLTRY-K"), "Radio words of ^MLTRY-K");

        // Pairs are found only at this build's addresses.
        const ReviewedBuild& other = build == &kBuild10Disc ? kBuild102F : kBuild10Disc;
        EXPECT_FALSE(read_radio(other, image).has_value());
    }
}

TEST(Radio, ReviewedReadFingerprintsFirst) {
    const Bytes image = RetailImageBuilder(kBuild10Disc).build();
    const auto refused = read_reviewed_radio(image);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "VH.EXE build " + sha256_digest(image) +
                                          " has not been reviewed; only 1.0 (disc) and 1.02F are");

    ReviewedBuild build = kBuild10Disc;
    const std::string digest = sha256_digest(image);
    build.sha256 = digest;
    const auto texts = read_reviewed_radio(image, std::span(&build, 1));
    ASSERT_TRUE(texts.has_value()) << texts.error().text();
    EXPECT_EQ(*texts, RetailImageBuilder(kBuild10Disc).radio_texts());
}

TEST(Radio, RefusesOtherImages) {
    const auto with = [](const std::function<void(PeBuilder&)>& change) {
        PeBuilder pe = RetailImageBuilder(kBuild102F).pe();
        change(pe);
        return pe.build();
    };
    const auto mz_only = [](std::size_t size) {
        Bytes b(size, 0);
        b[0] = 'M';
        b[1] = 'Z';
        return b;
    };
    Bytes header_far = mz_only(64);
    header_far[60] = 61;
    Bytes too_large = with([](PeBuilder&) {});
    too_large.resize(kMaxRadioImageBytes + 1);
    Bytes at_bound = too_large;
    const PeBuilder retail_pe = RetailImageBuilder(kBuild102F).pe();
    Bytes cut_table = retail_pe.build();
    cut_table.resize(retail_pe.layout().section_table_offset + 40 * 2 + 20);
    at_bound.pop_back();

    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"over 16 MiB", too_large, "invalid radio image"},
        {"one byte", Bytes{'M'}, "resource truncated"},
        {"no MZ", Bytes(64, 0), "invalid radio image"},
        {"63 bytes", mz_only(63), "resource truncated"},
        {"header beyond file", header_far, "resource truncated"},
        {"PL signature", with([](PeBuilder& pe) { pe.pl_signature(); }), "unsupported radio image"},
        {"x86-64", with([](PeBuilder& pe) { pe.machine(0x8664); }), "unsupported radio image"},
        {"image base", with([](PeBuilder& pe) { pe.image_base(0x10000000); }),
         "unsupported radio layout"},
        {"33 sections", with([](PeBuilder& pe) { pe.section_count_field(33); }),
         "unsupported radio layout"},
        {"optional header of 31 bytes", with([](PeBuilder& pe) { pe.optional_header_size(31); }),
         "unsupported radio layout"},
        {"no sections", with([](PeBuilder& pe) { pe.section_count_field(0); }),
         "missing radio section"},
        {".DATA", with([](PeBuilder& pe) { pe.section(kRetailDataSection).name = ".DATA"; }),
         "missing radio section"},
        {".data1", with([](PeBuilder& pe) { pe.section(kRetailDataSection).name = ".data1"; }),
         "missing radio section"},
        {"two .data sections",
         with([](PeBuilder& pe) { pe.add_section(".data", Bytes(16, 0), 0x200000, 16); }),
         "duplicate radio section"},
        {"section table cut short", cut_table, "resource truncated"},
        {"data beyond file", with([](PeBuilder& pe) {
             pe.section(kRetailDataSection).raw_size_field = 0x100000;
             pe.section(kRetailDataSection).virtual_size = 0x100000;
         }),
         "resource truncated"},
        // The section's data ends at its virtual size: the texts behind the pairs are cut off.
        {"virtual size short of the texts", with([](PeBuilder& pe) {
             pe.section(kRetailDataSection).virtual_size =
                 kerv_test_support::kRetailRadioTextsVa - kRetailDataVa;
         }),
         "unterminated radio text"},
        {"virtual size short of the pairs",
         with([](PeBuilder& pe) { pe.section(kRetailDataSection).virtual_size = 0x4000; }),
         "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_invalid(read_radio(kBuild102F, c.bytes), c.message);
    }
    EXPECT_TRUE(read_radio(kBuild102F, at_bound).has_value());
}

TEST(Radio, EveryPairMustNameItsKey) {
    struct Case {
        const char* name;
        std::function<void(RetailImageBuilder&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"key of the next entry", [](auto& r) { r.radio_stored_key("^NUM00", "^NUM01"); },
         "unreviewed radio mapping"},
        {"key in other case", [](auto& r) { r.radio_stored_key("^WELHOME", "^welhome"); },
         "unreviewed radio mapping"},
        {"empty text", [](auto& r) { r.radio_text("^LOW", ""); }, "invalid radio text"},
        {"text with a tab", [](auto& r) { r.radio_text("^LOW", "low\there"); },
         "invalid radio text"},
        {"text of 128 characters", [](auto& r) { r.radio_text("^SAM", std::string(128, 'S')); },
         "unterminated radio text"},
        {"empty stored key", [](auto& r) { r.radio_stored_key("^SAM", ""); }, "invalid radio text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RetailImageBuilder retail(kBuild102F);
        c.change(retail);
        expect_invalid(read_radio(kBuild102F, retail.build()), c.message);
    }

    // Pairs that lie before the data section, or whose shift passes their address.
    const Bytes image = RetailImageBuilder(kBuild102F).build();
    ReviewedBuild shifted = kBuild102F;
    shifted.radio_address_shift = 0x4FEF10 - kRetailDataVa + 1;
    expect_invalid(read_radio(shifted, image), "radio pointer outside section");
    shifted.radio_address_shift = 0x4FEF11;
    expect_invalid(read_radio(shifted, image), "radio pointer outside section");
}

TEST(Radio, ResolvesTextsInsideTheSection) {
    constexpr std::uint64_t kBase = 0x4FA000;
    Bytes data = {'A', 'B', 0, 0, 'x', '\t', 0, 'Z'};
    Bytes long_text(200, 'q');
    long_text[127] = 0;
    Bytes unterminated(200, 'q');

    EXPECT_EQ(resolve_radio_text(data, kBase, kBase).value(), "AB");
    EXPECT_EQ(resolve_radio_text(data, kBase, kBase + 1).value(), "B");
    EXPECT_EQ(resolve_radio_text(long_text, kBase, kBase).value(), std::string(127, 'q'));
    expect_invalid(resolve_radio_text(unterminated, kBase, kBase), "unterminated radio text");
    expect_invalid(resolve_radio_text(data, kBase, kBase + 2), "invalid radio text");
    expect_invalid(resolve_radio_text(data, kBase, kBase + 4), "invalid radio text");
    // The last byte of the data has no terminator after it; the end of the data is not a text.
    expect_invalid(resolve_radio_text(data, kBase, kBase + 7), "unterminated radio text");
    expect_invalid(resolve_radio_text(data, kBase, kBase + 8), "unterminated radio text");
    expect_invalid(resolve_radio_text(data, kBase, kBase + 9), "radio pointer outside section");
    expect_invalid(resolve_radio_text(data, kBase, kBase - 1), "radio pointer outside section");
    expect_invalid(resolve_radio_text(data, kBase, 0), "radio pointer outside section");
}

TEST(Radio, SpeechResourceNames) {
    for (const char* name :
         {"^NUM00.5K", "#AB.5K", "^FT_WETA.5K", "^A.5K", "^MLTRY-A.5K", "^abc.5K", "#1234567.5K"})
        EXPECT_TRUE(is_speech_resource_name(name)) << name;
    for (const char* name : {"^ABCDEFGH.5K", "^NUM00.11K", "^NUM00.5k", "NUM00.5K", "^NU M0.5K",
                             "^.5K", ".5K", "^NUM.00.5K", "$NUM00.5K", "^NUM00.5K ", ""})
        EXPECT_FALSE(is_speech_resource_name(name)) << name;
}

} // namespace
