// The command-line program, for scripted bench and production work.

#include "board/BoardOperations.h"
#include "cli/CommandLine.h"

#include <iostream>

int main(int argc, char** argv) {
    try {
        return cli::RunCommandLine(argc, argv, std::cout, std::cerr);
    } catch (const board::Refused& refused) {
        // What the board operations will not send is a usage error: nothing went out.
        std::cerr << "trevalon-cli: " << refused.what() << "\nnothing was sent\n";
        return 2;
    }
}
