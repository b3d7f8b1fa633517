#include "kerv_formats/pcm.hpp"

#include "kerv_test_support/wav.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace kerv_formats::pcm;
using kerv_formats::ErrorKind;
using kerv_test_support::build_pcm8_wav;
using kerv_test_support::build_wav;
using kerv_test_support::wav_format_body;
using kerv_test_support::WavChunk;
using Bytes = std::vector<std::uint8_t>;

void expect_invalid(const kerv_formats::FormatResult<PcmSound>& result,
                    const std::string& message) {
    ASSERT_FALSE(result.has_value()) << "expected: " << message;
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(result.error().text(), message);
}

TEST(PcmSound, RawSamplesTakeTheRateFromTheName) {
    const Bytes one{0x80};
    const std::pair<const char*, std::uint32_t> rates[] = {
        {"A.5K", 5512}, {"&BOMB.11k", 11025}, {"^eject.5k", 5512},
        {".5K", 5512},  {".11K", 11025},      {"X.11K", 11025},
    };
    for (auto [name, rate] : rates) {
        auto sound = read_pcm_sound(name, one);
        ASSERT_TRUE(sound.has_value()) << name << ": " << sound.error().text();
        EXPECT_EQ(sound->sample_rate, rate) << name;
        EXPECT_EQ(sound->samples.data(), one.data());
        EXPECT_EQ(sound->samples.size(), 1u);
    }
    for (const char* name : {"X.22K", "5K", "", "A.5KX", "A.1K", "A.WAV", "A.5\xC3\xA9"})
        expect_invalid(read_pcm_sound(name, one), "unknown PCM sample rate");
}

TEST(PcmSound, SizeBounds) {
    Bytes big(kMaxPcmBytes, 0x80);
    EXPECT_TRUE(read_pcm_sound("BIG.11K", big).has_value());
    big.push_back(0x80);
    expect_invalid(read_pcm_sound("BIG.11K", big), "invalid PCM size");
    expect_invalid(read_pcm_sound("EMPTY.11K", Bytes{}), "invalid PCM size");
    expect_invalid(read_pcm_sound("EMPTY.WAV", Bytes{}), "invalid PCM size");
}

TEST(PcmSound, WaveFiles) {
    const Bytes samples{1, 2, 3};
    // Read as WAVE whatever the name; the samples are the data chunk's body, in place.
    const Bytes wav = build_pcm8_wav(22050, samples);
    for (const char* name : {"S.WAV", "S.5K", ""}) {
        auto sound = read_pcm_sound(name, wav);
        ASSERT_TRUE(sound.has_value()) << sound.error().text();
        EXPECT_EQ(sound->sample_rate, 22050u);
        EXPECT_EQ(Bytes(sound->samples.begin(), sound->samples.end()), samples);
        EXPECT_EQ(sound->samples.data(), wav.data() + wav.size() - 3);
    }
    // An odd data chunk with its pad byte before the format chunk, other chunks skipped.
    const Bytes padded =
        build_wav({{"LIST", {9, 9, 9}}, {"data", samples}, {"fmt ", wav_format_body(8000)}});
    auto sound = read_pcm_sound("", padded);
    ASSERT_TRUE(sound.has_value()) << sound.error().text();
    EXPECT_EQ(Bytes(sound->samples.begin(), sound->samples.end()), samples);
    EXPECT_EQ(sound->sample_rate, 8000u);
}

TEST(PcmSound, WaveFaults) {
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        const char* message;
    };
    const auto with = [](std::vector<WavChunk> chunks) {
        return [=] { return build_wav(chunks); };
    };
    const WavChunk data{"data", {1, 2}};
    const Case cases[] = {
        {"11 bytes", [] { return Bytes{'R', 'I', 'F', 'F', 3, 0, 0, 0, 'W', 'A', 'V'}; },
         "resource truncated"},
        {"header only", [] { return build_wav({}); }, "missing WAV samples"},
        {"not WAVE",
         [] {
             Bytes b = build_pcm8_wav(8000, {1});
             b[8] = 'w';
             return b;
         },
         "invalid WAV length/type"},
        {"RIFF size one short",
         [] {
             Bytes b = build_pcm8_wav(8000, {1});
             b[4] -= 1;
             return b;
         },
         "invalid WAV length/type"},
        {"two channels", with({{"fmt ", wav_format_body(8000, 2)}, data}),
         "unsupported WAV format; expected PCM8 mono"},
        {"16 bits", with({{"fmt ", wav_format_body(8000, 1, 16)}, data}),
         "unsupported WAV format; expected PCM8 mono"},
        {"block align 2", with({{"fmt ", wav_format_body(8000, 1, 8, 2)}, data}),
         "unsupported WAV format; expected PCM8 mono"},
        {"byte rate differs", with({{"fmt ", wav_format_body(8000, 1, 8, 1, 8001)}, data}),
         "unsupported WAV format; expected PCM8 mono"},
        {"not PCM", with({{"fmt ", wav_format_body(8000, 1, 8, 1, 8000, 3)}, data}),
         "unsupported WAV format; expected PCM8 mono"},
        {"format body of 15 bytes",
         [] {
             Bytes body = wav_format_body(8000);
             body.pop_back();
             return build_wav({{"fmt ", body}, {"data", {1, 2}}});
         },
         "unsupported WAV format; expected PCM8 mono"},
        {"18-byte format body", with({{"fmt ", wav_format_body(8000, 1, 8, 1, {}, 1, 2)}, data}),
         ""},
        {"second format chunk",
         with({{"fmt ", wav_format_body(8000)}, {"fmt ", wav_format_body(8000)}, data}),
         "unsupported WAV format; expected PCM8 mono"},
        {"second data chunk, empty", with({{"fmt ", wav_format_body(8000)}, data, {"data", {}}}),
         "duplicate WAV data"},
        {"empty data alone", with({{"fmt ", wav_format_body(8000)}, {"data", {}}}),
         "invalid PCM rate/samples"},
        {"no data chunk", with({{"fmt ", wav_format_body(8000)}}), "missing WAV samples"},
        {"no format chunk", with({data}), "missing WAV format"},
        {"rate 4000", with({{"fmt ", wav_format_body(4000)}, data}), ""},
        {"rate 96000", with({{"fmt ", wav_format_body(96000)}, data}), ""},
        {"rate 3999", with({{"fmt ", wav_format_body(3999)}, data}), "invalid PCM rate/samples"},
        {"rate 96001", with({{"fmt ", wav_format_body(96001)}, data}), "invalid PCM rate/samples"},
        {"chunk header cut",
         [] {
             Bytes b = build_pcm8_wav(8000, {1, 2});
             b.insert(b.end(), {'L', 'I', 'S', 'T'});
             b[4] += 4;
             return b;
         },
         "resource truncated"},
        {"body longer than the file", with({{"fmt ", wav_format_body(8000)}, {"data", {1, 2}, 3}}),
         "resource truncated"},
        {"odd body missing its pad byte before another chunk",
         [] {
             // The data body is odd and followed directly by the format chunk: the reader skips
             // one byte and finds a misaligned chunk whose body size runs past the end.
             Bytes b = build_wav({{"data", {1, 2, 3}}, {"fmt ", wav_format_body(8000)}});
             b.erase(b.begin() + 12 + 8 + 3);
             b[4] -= 1;
             return b;
         },
         "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.make();
        auto sound = read_pcm_sound("X.11K", bytes);
        if (std::string(c.message).empty())
            EXPECT_TRUE(sound.has_value()) << sound.error().text();
        else
            expect_invalid(sound, c.message);
    }
}

} // namespace
