#include "kerv_formats/ui/fingerprint.hpp"

#include "kerv_codec/sha256.hpp"

namespace kerv_formats::ui::fingerprint {

namespace {

constexpr std::array<ReviewedBuild, 2> kReviewedBuilds = {kBuild10Disc, kBuild102F};

} // namespace

std::span<const ReviewedBuild> reviewed_builds() {
    return kReviewedBuilds;
}

std::string sha256_digest(Resource bytes) {
    return kerv_codec::sha256_hex(kerv_codec::sha256_hash(bytes));
}

FormatResult<const ReviewedBuild*> fingerprint_executable(Resource executable,
                                                          std::span<const ReviewedBuild> builds) {
    if (executable.size() > kMaxExecutableBytes)
        return resource::invalid_data("VH.EXE exceeds the reviewed 16 MiB bound");
    const std::string digest = sha256_digest(executable);
    for (const ReviewedBuild& build : builds) {
        if (!build.sha256.empty() && build.sha256 == digest)
            return &build;
    }
    return std::unexpected(resource::make_format_error_owned(
        ErrorKind::InvalidData,
        "VH.EXE build " + digest + " has not been reviewed; only 1.0 (disc) and 1.02F are"));
}

} // namespace kerv_formats::ui::fingerprint
