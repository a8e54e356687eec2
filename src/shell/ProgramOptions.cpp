#include "ProgramOptions.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

namespace shell {

void AddTraceOption(CLI::App& parser, std::string& tracePath) {
    parser
        .add_option("--trace", tracePath,
                    "Streams every USB control transfer of the run into FILE, a capture that "
                    "Wireshark opens (made anew; a symbolic link is refused)")
        ->option_text("FILE");
}

ProgramOptions ParseProgramOptions(int argc, char** argv) {
    ProgramOptions options;
    CLI::App parser("The engineering utility for boards with Trevalon firmware.");
    // A path that starts with "/" is a path, on Windows too.
    parser.allow_windows_style_options(false);
    AddTraceOption(parser, options.tracePath);
    try {
        parser.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::exit(parser.exit(error) == 0 ? 0 : 2);
    }
    return options;
}

} // namespace shell
