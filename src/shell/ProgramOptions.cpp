#include "ProgramOptions.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

namespace shell {

ProgramOptions ParseProgramOptions(int argc, char** argv) {
    ProgramOptions options;
    CLI::App parser("The engineering utility for boards with Trevalon firmware.");
    parser
        .add_option("--trace", options.tracePath,
                    "Stream every USB control transfer of the run into FILE, a capture "
                    "that Wireshark opens (made anew; a symbolic link is refused)")
        ->type_name("FILE");
    try {
        parser.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::exit(parser.exit(error));
    }
    return options;
}

} // namespace shell
