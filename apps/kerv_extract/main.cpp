// kerv-extract: lists and extracts the resources of the retail archives.
#include "kerv_extract/args.hpp"
#include "kerv_extract/platform.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    kerv_extract::platform::use_binary_console();
    const std::vector<std::string> args = kerv_extract::platform::utf8_arguments(argc, argv);
    kerv_extract::Console console{std::cout, std::cerr};
    return kerv_extract::args::extract_parse_args(args, console);
}
