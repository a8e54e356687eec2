#pragma once

#include <string>

namespace CLI {
class App;
}

namespace shell {

// What the window programs take on their command line.
struct ProgramOptions {
    // --trace FILE: every transfer of the run is streamed into FILE.
    std::string tracePath;
};

// Adds --trace FILE to a program's parser.
void AddTraceOption(CLI::App& parser, std::string& tracePath);

// Reads the command line; --help, or an option it does not know, prints the usage and ends the
// process (exit code 0 for --help, 2 for a usage error).
ProgramOptions ParseProgramOptions(int argc, char** argv);

} // namespace shell
