// The builds recognised by the test program kerv-app-synthetic-media: the reviewed builds,
// with the 1.02F record naming the digest of the synthetic executable of asset_fixture.hpp in
// place of the build setting. The digest is written at build time by kerv-synthetic-media.
#include "kerv_app/import_worker.hpp"
#include "synthetic_digest.hpp"

#include <array>

namespace kerv_app::import_worker {

std::span<const kerv_formats::ui::fingerprint::ReviewedBuild> import_builds() {
    static const std::array builds{kerv_formats::ui::fingerprint::kBuild10Disc, [] {
                                       kerv_formats::ui::fingerprint::ReviewedBuild build =
                                           kerv_formats::ui::fingerprint::kBuild102F;
                                       build.sha256 = KERV_SYNTHETIC_102F_SHA256;
                                       return build;
                                   }()};
    return builds;
}

} // namespace kerv_app::import_worker
