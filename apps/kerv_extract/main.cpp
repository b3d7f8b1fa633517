// kerv-extract: lists and extracts the resources of the retail archives.
#include "kerv_extract/args.hpp"
#include "kerv_extract/platform.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    kerv_extract::platform::use_binary_console();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    kerv_extract::Console console{std::cout, std::cerr};
    return kerv_extract::args::extract_parse_args(args, console);
}
