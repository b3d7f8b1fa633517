#include "kerv_formats/ui/fingerprint.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::ui::fingerprint;
using kerv_formats::ErrorKind;
using Bytes = std::vector<std::uint8_t>;

const std::string kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string unreviewed(const std::string& digest) {
    return "VH.EXE build " + digest + " has not been reviewed; only 1.0 (disc) and 1.02F are";
}

TEST(Fingerprint, DigestIsLowercaseHexOfTheWholeInput) {
    EXPECT_EQ(sha256_digest({}), kEmptyDigest);
    const Bytes abc = {'a', 'b', 'c'};
    EXPECT_EQ(sha256_digest(abc),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Fingerprint, WithoutKnownDigestsEveryExecutableIsRefused) {
    ASSERT_EQ(reviewed_builds().size(), 2u);
    EXPECT_EQ(reviewed_builds()[0].name, "1.0 (disc)");
    EXPECT_EQ(reviewed_builds()[1].name, "1.02F");

    const auto empty = fingerprint_executable({});
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(empty.error().text(), unreviewed(kEmptyDigest));

    const Bytes image(100, 0x5A);
    const auto other = fingerprint_executable(image);
    ASSERT_FALSE(other.has_value());
    EXPECT_EQ(other.error().text(), unreviewed(sha256_digest(image)));
}

TEST(Fingerprint, SizeBoundComesBeforeHashing) {
    Bytes image(kMaxExecutableBytes, 0);
    const auto at_bound = fingerprint_executable(image);
    ASSERT_FALSE(at_bound.has_value());
    // Hashed: the message carries a digest (not recomputed here, to hash 16 MiB only once).
    const std::string& text = at_bound.error().text();
    EXPECT_TRUE(text.starts_with("VH.EXE build ")) << text;
    EXPECT_TRUE(text.ends_with(" has not been reviewed; only 1.0 (disc) and 1.02F are")) << text;
    EXPECT_EQ(text.size(), unreviewed(kEmptyDigest).size());

    image.push_back(0);
    const auto over = fingerprint_executable(image);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(over.error().text(), "VH.EXE exceeds the reviewed 16 MiB bound");
}

TEST(Fingerprint, MatchesARecordByDigestAndNothingElse) {
    Bytes image(4096);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7);
    const std::string digest = sha256_digest(image);

    ReviewedBuild first = kBuild10Disc;
    first.sha256 = digest;
    ReviewedBuild second = kBuild102F;
    second.sha256 = digest;
    const std::array<ReviewedBuild, 3> builds = {ReviewedBuild{}, first, second};

    // The first record with the executable's digest is the one returned; an empty digest
    // never matches.
    const auto found = fingerprint_executable(image, builds);
    ASSERT_TRUE(found.has_value()) << found.error().text();
    EXPECT_EQ(*found, &builds[1]);
    EXPECT_EQ((*found)->creator_addresses, kBuild10Disc.creator_addresses);

    Bytes changed = image;
    changed[2000] ^= 1;
    const auto refused = fingerprint_executable(changed, builds);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), unreviewed(sha256_digest(changed)));
    EXPECT_NE(sha256_digest(changed), digest);
}

} // namespace
