#include "kerv_formats/module.hpp"

#include "kerv_test_support/pe.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::module;
using kerv_formats::ErrorKind;
using kerv_formats::FormatError;
using kerv_formats::Resource;
using kerv_test_support::pe_jump_thunk;
using kerv_test_support::PeBuilder;
using Bytes = std::vector<std::uint8_t>;

void expect_invalid(const FormatError& error, const std::string& message) {
    EXPECT_EQ(error.kind, ErrorKind::InvalidData);
    EXPECT_EQ(error.text(), message);
}

template <class T>
void expect_invalid(const kerv_formats::FormatResult<T>& result, const std::string& message) {
    ASSERT_FALSE(result.has_value()) << "expected: " << message;
    expect_invalid(result.error(), message);
}

Bytes code_bytes(std::size_t count, std::uint8_t first = 0x10) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// A module with a data section before its CODE section, as the retail modules have.
PeBuilder typical_module() {
    PeBuilder pe;
    pe.image_base(0x10000);
    const Bytes data = code_bytes(12, 0x80);
    pe.add_section("DATA", data, 0x1000, 12);
    pe.add_code_section(code_bytes(40), 0x2000);
    return pe;
}

TEST(DataModule, ReturnsTheCodeSectionAndItsLoadAddress) {
    for (bool pl : {false, true}) {
        PeBuilder pe = typical_module();
        if (pl)
            pe.pl_signature();
        const Bytes module = pe.build();
        auto code = read_data_module(module);
        ASSERT_TRUE(code.has_value()) << code.error().text();
        EXPECT_EQ(code->base, 0x12000u);
        EXPECT_EQ(Bytes(code->bytes.begin(), code->bytes.end()), code_bytes(40));
        // Borrowed from the module, not copied.
        EXPECT_EQ(code->bytes.data(), module.data() + pe.layout().raw_offsets[1]);
    }
}

TEST(DataModule, BaseIsAddedInSixtyFourBits) {
    PeBuilder pe;
    pe.image_base(0xFFFFF000u);
    pe.add_code_section(code_bytes(4), 0x2000);
    const Bytes module = pe.build();
    auto code = read_data_module(module);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->base, 0x100001000ull);
}

TEST(DataModule, SizeBoundIsCheckedFirst) {
    Bytes module = typical_module().build();
    module.resize(kMaxModuleBytes);
    EXPECT_TRUE(read_data_module(module).has_value());
    module.push_back(0);
    expect_invalid(read_data_module(module), "invalid module");
    // A zero-filled buffer of the same size fails the same way, before the "MZ" check.
    Bytes zeros(kMaxModuleBytes + 1);
    expect_invalid(read_data_module(zeros), "invalid module");
}

TEST(DataModule, HeaderFaults) {
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        const char* message;
    };
    const auto with = [](std::function<void(PeBuilder&)> change) {
        return [change] {
            PeBuilder pe = typical_module();
            change(pe);
            return pe.build();
        };
    };
    const auto patched = [](std::size_t offset, std::vector<std::uint8_t> bytes) {
        return [offset, bytes] {
            Bytes module = typical_module().build();
            std::copy(bytes.begin(), bytes.end(), module.begin() + static_cast<long>(offset));
            return module;
        };
    };
    const Case cases[] = {
        {"empty", [] { return Bytes{}; }, "resource truncated"},
        {"one byte", [] { return Bytes{'M'}; }, "resource truncated"},
        {"not MZ",
         [] {
             return Bytes{'Z', 'M', 0, 0};
         },
         "invalid module"},
        {"MM", [] { return Bytes(63, 'M'); }, "invalid module"},
        {"DOS header cut",
         [] {
             Bytes b(63, 0);
             b[0] = 'M';
             b[1] = 'Z';
             return b;
         },
         "resource truncated"},
        {"header offset past the end", patched(60, {0xF0, 0xFF, 0, 0}), "resource truncated"},
        {"header offset overflows 32 bits", patched(60, {0xFF, 0xFF, 0xFF, 0xFF}),
         "resource truncated"},
        {"signature PE with a non-zero byte", patched(66, {0, 1}), "invalid module signature"},
        {"signature PX", with([](PeBuilder& pe) {
             pe.signature({'P', 'X', 0, 0});
         }),
         "invalid module signature"},
        {"AMD64 machine", with([](PeBuilder& pe) { pe.machine(0x8664); }), "not i386 data module"},
        {"33 sections", with([](PeBuilder& pe) { pe.section_count_field(33); }),
         "invalid module sections"},
        {"optional header of 31 bytes", with([](PeBuilder& pe) { pe.optional_header_size(31); }),
         "invalid module sections"},
        {"section table past the end", with([](PeBuilder& pe) {
             pe.section(1).name = "DATA2";
             pe.section_count_field(20);
         }),
         "resource truncated"},
        {"no CODE section",
         [] {
             PeBuilder pe;
             pe.add_section("DATA", code_bytes(8), 0x1000, 8);
             pe.add_section(".CODE", code_bytes(8), 0x2000, 8);
             return pe.build();
         },
         "missing CODE section"},
        {"no sections", [] { return PeBuilder().build(); }, "missing CODE section"},
        {"CODE raw data past the end",
         with([](PeBuilder& pe) { pe.section(1).raw_offset_field = 0x7FFFFFF0; }),
         "resource truncated"},
        {"CODE raw size past the end", with([](PeBuilder& pe) {
             pe.section(1).raw_size_field = 4000;
             pe.section(1).virtual_size = 4000;
         }),
         "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes module = c.make();
        auto result = read_data_module(module);
        ASSERT_FALSE(result.has_value());
        expect_invalid(result, c.message);
    }
}

TEST(DataModule, HeaderAtTheVeryEnd) {
    // Only the four signature bytes fit: the machine read fails as a bounded read.
    Bytes module(68, 0);
    module[0] = 'M';
    module[1] = 'Z';
    module[60] = 64;
    module[64] = 'P';
    module[65] = 'E';
    expect_invalid(read_data_module(module), "resource truncated");
}

TEST(DataModule, SectionSelectionAndReadableLength) {
    // 32 sections pass, the CODE section being the last; only the first four name bytes count.
    {
        PeBuilder pe;
        for (std::uint32_t i = 0; i < 31; ++i)
            pe.add_section("COD" + std::to_string(i % 10), code_bytes(2), 0x1000 * (i + 1), 2);
        pe.add_section("CODE\xFF\x01zz", code_bytes(3, 0x40), 0x40000, 3);
        const Bytes module = pe.build();
        auto code = read_data_module(module);
        ASSERT_TRUE(code.has_value()) << code.error().text();
        EXPECT_EQ(code->base, 0x400000u + 0x40000u);
        EXPECT_EQ(code->bytes.size(), 3u);
    }
    // The first section named CODE... wins.
    {
        PeBuilder pe;
        pe.add_section("CODE2", code_bytes(4, 0x20), 0x1000, 4);
        pe.add_section("CODE", code_bytes(4, 0x30), 0x2000, 4);
        const Bytes module = pe.build();
        auto code = read_data_module(module);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(code->bytes[0], 0x20);
        EXPECT_EQ(code->base, 0x401000u);
    }
    // Virtual size below the raw size: only virtual-size bytes; above it: the raw bytes.
    for (auto [virtual_size, expected] : {std::pair{5u, 5u}, {100u, 16u}, {0u, 0u}}) {
        PeBuilder pe;
        pe.add_section("CODE", code_bytes(16), 0x1000, virtual_size);
        const Bytes module = pe.build();
        auto code = read_data_module(module);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(code->bytes.size(), expected);
    }
}

// A weather module: image base 0, CODE at 0x1000 starting with a jump thunk through the import
// slot of `function`, imports at 0x3000.
struct WeatherFixture {
    PeBuilder pe;
    Bytes module;
    CodeSection code;
};

PeBuilder weather_builder() {
    PeBuilder pe;
    pe.image_base(0);
    pe.import_section(0x3000);
    pe.add_section("DATA", code_bytes(32), 0x2000, 32);
    return pe;
}

Bytes thunk_code(std::uint32_t slot) {
    Bytes code(4, 0x90);
    const auto thunk = pe_jump_thunk(slot);
    code.insert(code.end(), thunk.begin(), thunk.end());
    code.push_back(0xC3);
    return code;
}

// Adds CODE jumping through the slot of (dll, function) at CODE offset 4 and resolves it.
kerv_formats::FormatResult<WeatherCallback> resolve_through(PeBuilder pe, const std::string& dll,
                                                            const std::string& function) {
    pe.add_code_section(thunk_code(pe.import_slot_address(dll, function)), 0x1000);
    const Bytes module = pe.build();
    auto code = read_data_module(module);
    if (!code)
        return std::unexpected(code.error());
    return resolve_weather_callback(module, code->bytes, code->base, 0x1004);
}

TEST(WeatherCallbackCheck, ResolvesTheKnownRoutines) {
    for (bool lookup_tables : {true, false}) {
        SCOPED_TRACE(lookup_tables);
        PeBuilder pe = weather_builder();
        if (!lookup_tables)
            pe.imports_without_lookup_tables();
        pe.add_import("other.dll", "_T_HorizonProc");
        pe.add_import("main.dll", "_Unrelated");
        pe.add_import("main.dll", "_T_HorizonProc");
        pe.add_import("main.dll", "_WRFogLayerUpdate");
        EXPECT_EQ(resolve_through(pe, "main.dll", "_T_HorizonProc").value(),
                  WeatherCallback::HorizonProc);
        EXPECT_EQ(resolve_through(pe, "main.dll", "_WRFogLayerUpdate").value(),
                  WeatherCallback::FogLayerUpdate);
    }
}

TEST(WeatherCallbackCheck, CallbackAddressAgainstCode) {
    PeBuilder pe = weather_builder();
    pe.add_import("main.dll", "_T_HorizonProc");
    const auto thunk = pe_jump_thunk(pe.import_slot_address("main.dll", "_T_HorizonProc"));
    Bytes code_data(thunk.begin(), thunk.end());
    code_data.push_back(0xC3);
    pe.add_code_section(code_data, 0x1000);
    const Bytes module = pe.build();
    const CodeSection code = read_data_module(module).value();

    EXPECT_EQ(resolve_weather_callback(module, code.bytes, code.base, 0).value(),
              WeatherCallback::None);
    EXPECT_EQ(resolve_weather_callback(module, code.bytes, code.base, 0x1000).value(),
              WeatherCallback::HorizonProc);
    expect_invalid(resolve_weather_callback(module, code.bytes, code.base, 0xFFF),
                   "weather callback before CODE");
    // Six bytes are needed from the callback on.
    expect_invalid(resolve_weather_callback(module, code.bytes, code.base, 0x1002),
                   "resource truncated");
    // The return byte is not a jump.
    Bytes padded = code_data;
    padded.resize(12, 0xC3);
    expect_invalid(resolve_weather_callback(module, padded, code.base, 0x1006),
                   "unsupported weather callback alias");
    // An absolute jump without the indirect form (0xFF 0x15 is a call).
    Bytes call = code_data;
    call[1] = 0x15;
    expect_invalid(resolve_weather_callback(module, call, code.base, 0x1000),
                   "unsupported weather callback alias");
}

TEST(WeatherCallbackCheck, ImportFaults) {
    struct Case {
        const char* what;
        std::function<kerv_formats::FormatResult<WeatherCallback>()> run;
        const char* message;
    };
    const Case cases[] = {
        {"image base not 0",
         [] {
             PeBuilder pe = weather_builder();
             pe.image_base(0x400000);
             pe.add_import("main.dll", "_T_HorizonProc");
             pe.add_code_section(thunk_code(0x3000 + 28), 0x1000);
             const Bytes module = pe.build();
             const CodeSection code = read_data_module(module).value();
             return resolve_weather_callback(module, code.bytes, code.base, 0x401004);
         },
         "unsupported weather callback image base"},
        {"optional header too short for the image base",
         [] {
             PeBuilder pe = weather_builder();
             pe.optional_header_size(30);
             pe.add_import("main.dll", "_T_HorizonProc");
             const Bytes module = pe.build();
             const Bytes code = thunk_code(pe.import_slot_address("main.dll", "_T_HorizonProc"));
             return resolve_weather_callback(module, code, 0x1000, 0x1004);
         },
         "unsupported weather callback image base"},
        {"module without header",
         [] {
             const Bytes code = thunk_code(0x3000);
             return resolve_weather_callback(Bytes(63, 0), code, 0x1000, 0x1004);
         },
         "resource truncated"},
        {"library name in capitals",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_import("MAIN.DLL", "_T_HorizonProc");
             return resolve_through(pe, "MAIN.DLL", "_T_HorizonProc");
         },
         ""},
        {"library name one letter short",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_import("main.dl", "_T_HorizonProc");
             return resolve_through(pe, "main.dl", "_T_HorizonProc");
         },
         "unsupported weather callback import"},
        {"library name with a ninth character",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_import("main.dllx", "_T_HorizonProc");
             return resolve_through(pe, "main.dllx", "_T_HorizonProc");
         },
         "unsupported weather callback import"},
        {"import by number",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_import_ordinal("main.dll", 7);
             return resolve_through(pe, "main.dll", "#7");
         },
         "unsupported weather callback import"},
        {"another routine",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_import("main.dll", "_T_HorizonProcX");
             return resolve_through(pe, "main.dll", "_T_HorizonProcX");
         },
         "unsupported weather callback symbol"},
        {"slot in no descriptor",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_import("main.dll", "_T_HorizonProc");
             pe.add_code_section(
                 thunk_code(pe.import_slot_address("main.dll", "_T_HorizonProc") + 4), 0x1000);
             const Bytes module = pe.build();
             const CodeSection code = read_data_module(module).value();
             return resolve_weather_callback(module, code.bytes, code.base, 0x1004);
         },
         "weather callback alias has no supported import"},
        {"no import section",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_import("main.dll", "_T_HorizonProc");
             pe.import_section(0x3000, ".idata2");
             return resolve_through(pe, "main.dll", "_T_HorizonProc");
         },
         "weather callback imports missing"},
        {"two import sections",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_section(".idata", code_bytes(8), 0x5000, 8);
             pe.add_import("main.dll", "_T_HorizonProc");
             return resolve_through(pe, "main.dll", "_T_HorizonProc");
         },
         "duplicate weather import section"},
        {"import data overlapping another section",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_section("COPY", code_bytes(0x200), 0x3000, 0x200);
             pe.add_import("main.dll", "_T_HorizonProc");
             return resolve_through(pe, "main.dll", "_T_HorizonProc");
         },
         "overlapping weather import sections"},
        {"import section cut short",
         [] {
             PeBuilder pe = weather_builder();
             pe.add_import("main.dll", "_T_HorizonProc");
             pe.add_code_section(thunk_code(pe.import_slot_address("main.dll", "_T_HorizonProc")),
                                 0x1000);
             // Only the descriptors are readable: the lookup table lies past the section data.
             Bytes module = pe.build();
             const auto layout = pe.layout();
             const std::size_t header = layout.section_table_offset + 40 * 2;
             module[header + 8] = 40; // virtual size: the descriptors alone
             module[header + 9] = module[header + 10] = module[header + 11] = 0;
             const CodeSection code = read_data_module(module).value();
             return resolve_weather_callback(module, code.bytes, code.base, 0x1004);
         },
         "weather import RVA outside sections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = c.run();
        if (std::string(c.message).empty()) {
            ASSERT_TRUE(result.has_value()) << result.error().text();
            continue;
        }
        ASSERT_FALSE(result.has_value());
        expect_invalid(result, c.message);
    }
}

TEST(WeatherCallbackCheck, DescriptorAndSlotBounds) {
    // The 64th descriptor is read, the 65th is not.
    for (auto [libraries, resolved] : {std::pair{63, true}, {64, false}}) {
        PeBuilder pe = weather_builder();
        for (int j = 0; j < libraries; ++j)
            pe.add_import("lib" + std::to_string(j) + ".dll", "_f");
        pe.add_import("main.dll", "_T_HorizonProc");
        auto result = resolve_through(pe, "main.dll", "_T_HorizonProc");
        if (resolved)
            EXPECT_EQ(result.value(), WeatherCallback::HorizonProc);
        else
            expect_invalid(result, "weather callback alias has no supported import");
    }
    // Slot 1023 is read, slot 1024 is not.
    for (auto [before, resolved] : {std::pair{1023, true}, {1024, false}}) {
        PeBuilder pe = weather_builder();
        for (int l = 0; l < before; ++l)
            pe.add_import("main.dll", "_f" + std::to_string(l));
        pe.add_import("main.dll", "_T_HorizonProc");
        auto result = resolve_through(pe, "main.dll", "_T_HorizonProc");
        if (resolved)
            EXPECT_EQ(result.value(), WeatherCallback::HorizonProc);
        else
            expect_invalid(result, "weather callback alias has no supported import");
    }
}

TEST(WeatherCallbackCheck, SectionCountIsBoundedAsForCode) {
    // Every import address is looked up in every section; 32 sections are read, 33 are not.
    for (auto [count, resolved] : {std::pair{32, true}, {33, false}}) {
        PeBuilder pe = weather_builder();
        pe.add_import("main.dll", "_T_HorizonProc");
        const Bytes code = thunk_code(pe.import_slot_address("main.dll", "_T_HorizonProc"));
        pe.add_code_section(code, 0x1000);
        for (int i = 3; i < count; ++i)
            pe.add_section("EXTRA", code_bytes(4), 0x10000 + 0x1000 * static_cast<std::uint32_t>(i),
                           4);
        const Bytes module = pe.build();
        auto result = resolve_weather_callback(module, code, 0x1000, 0x1004);
        if (resolved)
            EXPECT_EQ(result.value(), WeatherCallback::HorizonProc);
        else
            expect_invalid(result, "invalid module sections");
    }
}

TEST(WeatherImportNames, ThroughTheSections) {
    Bytes first(300, 'a');
    first[255] = 0;   // 255 characters at 0x1000
    first[256] = 'b'; // 0x1100: "b", then 0x1102 runs on for 256 characters
    first[257] = 0;
    first[258] = 'c';
    first[280] = 0x7F;
    Bytes second = {'x', 'y', 0};
    const std::array<WeatherSection, 2> sections{WeatherSection{0x1000, first},
                                                 WeatherSection{0x2000, second}};

    EXPECT_EQ(read_weather_import_name(sections, 0x1000).value(), std::string(255, 'a'));
    EXPECT_EQ(read_weather_import_name(sections, 0x1100).value(), "b");
    EXPECT_EQ(read_weather_import_name(sections, 0x2001).value(), "y");
    EXPECT_EQ(read_weather_import_name(sections, 0x2002).value(), "");
    expect_invalid(read_weather_import_name(sections, 0x1102), "invalid weather import name");
    Bytes spaced = {'a', ' ', 'b', 0};
    const std::array<WeatherSection, 1> one{WeatherSection{0, spaced}};
    expect_invalid(read_weather_import_name(one, 0), "invalid weather import name");
    // A name that runs off the end of its section.
    Bytes open = {'a', 'b'};
    const std::array<WeatherSection, 1> cut{WeatherSection{0, open}};
    expect_invalid(read_weather_import_name(cut, 0), "weather import RVA outside sections");
    Bytes long_name(400, 'n');
    const std::array<WeatherSection, 1> longer{WeatherSection{0, long_name}};
    expect_invalid(read_weather_import_name(longer, 0), "unterminated weather import name");
}

TEST(WeatherImportNames, RvaSlices) {
    const Bytes a(16, 1), b(16, 2);
    const std::array<WeatherSection, 2> sections{WeatherSection{0x100, a},
                                                 WeatherSection{0x108, b}};
    EXPECT_EQ(weather_rva_slice(sections, 0x100, 8).value()[0], 1);
    EXPECT_EQ(weather_rva_slice(sections, 0x110, 8).value()[0], 2);
    EXPECT_EQ(weather_rva_slice(sections, 0x118, 0).value().size(), 0u);
    expect_invalid(weather_rva_slice(sections, 0x108, 4), "overlapping weather import sections");
    expect_invalid(weather_rva_slice(sections, 0xFF, 1), "weather import RVA outside sections");
    expect_invalid(weather_rva_slice(sections, 0x115, 4), "weather import RVA outside sections");
    expect_invalid(weather_rva_slice({}, 0, 0), "weather import RVA outside sections");
    expect_invalid(weather_rva_slice(sections, 0x100, ~std::uint64_t{0}),
                   "weather import RVA outside sections");
}

} // namespace
