#pragma once

#include "device/trace/TransferRecorder.h"

#include <string>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace shell {

// Adds --trace FILE to a program's parser.
CLI::Option* AddTraceOption(CLI::App& parser, std::string& tracePath);

// Adds --trace-size MB and --trace-files N, which bound the trace of the given --trace option
// (as the command-line program's do): each file at most MB megabytes, the trace going on in
// numbered files, at most N of them, the newest taking the place of the oldest.
void AddTraceBoundOptions(CLI::App& parser, CLI::Option* traceOption,
                          device::trace::StreamBounds& bounds);

// --replay FILE [--replay-mode=order|poll]: the board is the one of a capture.
struct ReplayChoice {
    std::string path;
    bool polling = false;
};
void AddReplayOptions(CLI::App& parser, ReplayChoice& replay);

} // namespace shell
