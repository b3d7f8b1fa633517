#include "kerv_extract/wav.hpp"

#include "kerv_extract/test_files.hpp"
#include "kerv_formats/pcm.hpp"

#include <gtest/gtest.h>

namespace kerv_extract::wav {
namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 |
           static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}

TEST(PcmToWav, OddCountGetsAPadByteCountedOnlyByTheRiffSize) {
    std::vector<std::uint8_t> samples(11025);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(i * 31);
    const auto wav = pcm_to_wav({samples, 11025});
    ASSERT_EQ(wav.size(), 11070u);
    const std::vector<std::uint8_t> header(wav.begin(), wav.begin() + 44);
    const std::vector<std::uint8_t> expected{
        'R', 'I', 'F', 'F', 0x36, 0x2B, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
        ' ', 16,  0,   0,   0,    1,    0,   1,   0,   0x11, 0x2B, 0,    0,   0x11, 0x2B,
        0,   0,   1,   0,   8,    0,    'd', 'a', 't', 'a',  0x11, 0x2B, 0,   0};
    EXPECT_EQ(header, expected);
    EXPECT_EQ(u32_at(wav, 4), 11062u);
    EXPECT_EQ(u32_at(wav, 40), 11025u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), wav.begin() + 44));
    EXPECT_EQ(wav.back(), 0);

    // The wrapper reads back as the same sound.
    const auto again = kerv_formats::pcm::read_pcm_sound("X.WAV", wav);
    ASSERT_TRUE(again.has_value()) << again.error().text();
    EXPECT_EQ(again->sample_rate, 11025u);
    EXPECT_TRUE(std::ranges::equal(again->samples, samples));
}

TEST(PcmToWav, EvenCountHasNoPad) {
    const std::vector<std::uint8_t> samples{1, 2, 3, 4};
    const auto wav = pcm_to_wav({samples, 5512});
    ASSERT_EQ(wav.size(), 48u);
    EXPECT_EQ(u32_at(wav, 4), 40u);
    EXPECT_EQ(u32_at(wav, 24), 5512u);
    EXPECT_EQ(u32_at(wav, 28), 5512u);
    EXPECT_EQ(u32_at(wav, 40), 4u);
    EXPECT_EQ(wav.back(), 4);
}

TEST(WavPreview, OnlyMusicSamplesOfTheElevenKilohertzKind) {
    const std::pair<std::string_view, bool> cases[] = {
        {"XFI105B.11K", true}, {"AIR12.11K", true},    {"M_AIR.MUS", false}, {"AIR12.5K", false},
        {"B.11K", false},      {"xfi105b.11k", false}, {"FINAL6.11K", true},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(wants_preview(name), expected) << name;
    EXPECT_EQ(preview_name("XFI105B.11K"), "XFI105B.11K.wav");
}

TEST(WavPreview, WritesBesideTheSampleAndClaimsItsPath) {
    testing::TempDir dir;
    const output::RelativeDir folder_dir{"A.LIB"};
    const auto folder = dir / "A.LIB";
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> samples{10, 20, 30};

    output::OutputKeySet keys;
    auto written = write_preview(folder_dir, folder, "AIR1.11K", samples, keys, false);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(*written, "A.LIB/AIR1.11K.wav");
    EXPECT_EQ(keys, (output::OutputKeySet{"a.lib/air1.11k.wav"}));
    EXPECT_EQ(testing::read_file(folder / "AIR1.11K.wav"), pcm_to_wav({samples, 11025}));

    // A path claimed before in any letter case collides; nothing is written.
    output::OutputKeySet claimed{"a.lib/air2.11k.wav"};
    EXPECT_EQ(write_preview(folder_dir, folder, "AIR2.11K", samples, claimed, false).error(),
              kWavCollision);
    EXPECT_FALSE(std::filesystem::exists(folder / "AIR2.11K.wav"));

    // Samples the reader refuses, and an existing different preview without overwrite.
    output::OutputKeySet fresh;
    EXPECT_EQ(write_preview(folder_dir, folder, "AIR3.11K", {}, fresh, false).error(),
              "invalid PCM size");
    EXPECT_EQ(write_preview(folder_dir, folder, "AIR1.11K", std::vector<std::uint8_t>{1, 2, 3},
                            fresh, false)
                  .error(),
              output::kOutputDiffers);
    EXPECT_EQ(testing::read_file(folder / "AIR1.11K.wav"), pcm_to_wav({samples, 11025}));
    output::OutputKeySet again;
    EXPECT_EQ(write_preview(folder_dir, folder, "AIR1.11K", std::vector<std::uint8_t>{1, 2, 3},
                            again, true)
                  .value(),
              "A.LIB/AIR1.11K.wav");
}

} // namespace
} // namespace kerv_extract::wav
