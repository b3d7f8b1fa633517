// The builds kerv-app's imports recognise: the reviewed builds with the digests of the build
// settings. Kept apart so that a test program can be linked with a build record of its own
// synthetic executable instead (synthetic_import_builds.cpp), while kerv-app itself has no way
// to change them.
#include "kerv_app/import_worker.hpp"

namespace kerv_app::import_worker {

std::span<const kerv_formats::ui::fingerprint::ReviewedBuild> import_builds() {
    return kerv_formats::ui::fingerprint::reviewed_builds();
}

} // namespace kerv_app::import_worker
