#pragma once

#include <iosfwd>

namespace cli {

// The whole command-line program: arguments in, the result on out, errors on err, the exit
// status back (0 success, 1 a board call failed, 2 a usage error; nothing sent then).
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace cli
