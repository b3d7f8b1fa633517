// kerv-extract entry point. Only the usage text is available so far; extraction arrives with
// the archive readers.
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "Usage: kerv-extract --source FILE_OR_DIRECTORY [--out DIRECTORY] [--aircraft "
    "f18|rafale|f14|a4e|x31|mig29|su27|mig21|su25|mig23|su35|f22|f22n] [--weapons] [--music] "
    "[--creator] [--wav-previews] [--theater CODE|all] [--include GLOB] [--exclude-archive "
    "GLOB] [--list | --dry-run] [--overwrite] [--max-entry-mib N]\n"
    "\n"
    "Recursively discovers QXLIB archives by signature, independent of game/archive names.\n"
    "--source may also name a disc folder or a SETUP.ESA installer container, recognised\n"
    "by its signature; archives stored inside it are read in place and keep their\n"
    "container provenance (SETUP.ESA:VH_1.LIB). --list also prints the container directory.\n"
    "Extracts stored and raw-literal DCL entries. Source files remain untouched.\n"
    "Filters match resource names case-insensitively (* and ?), and may repeat.\n"
    "Existing identical files are reused; differing files require --overwrite.\n"
    "Output preserves source hierarchy/archive names. No resource code is executed.\n"
    "Raw ISO images, coded-literal DCL, and general format conversion are not implemented. "
    "--music --wav-previews adds lossless PCM WAV wrappers.\n"
    "Use tools/extract_assets for the portable entry point and SHA-256 report hashes.\n";

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return 0;
        }
    }
    std::fputs("Error: \"extraction is not available yet; use --help\"\n", stderr);
    return 1;
}
