// The command-line program, for scripted bench and production work.

#include "cli/CommandLine.h"

#include <iostream>

int main(int argc, char** argv) {
    return cli::RunCommandLine(argc, argv, std::cout, std::cerr);
}
