#pragma once

// The simulated board's state in a file, so that a board can stay plugged in between two runs
// of a program. The file is JSON, format "trevalon-simulated-board" version 1:
//
//   {
//     "format": "trevalon-simulated-board",
//     "version": 1,
//     "board": {"productId": "8032", "dioBytes": 4, "counterBlocks": 1},
//     "identity": "03 01 03",
//     "eeprom": ["FF FF ... (32 bytes)", ... 256 rows, from address 0000 on],
//     "defImage": "4F FB 0A ...",
//     "dioOutputs": "00 00 00 00",
//     "dioOutputMask": 0,
//     "counters": [{"mode": 3, "count": 11059, "state": "counting", "reading": 0}, ...]
//   }
//
// Bytes are two hex digits each, separated by single blanks; the product id is four hex digits.
// "board" names the board the state belongs to: a state is only taken up by a board with the same
// product id and counts, and only with a DEF image of that board's length. "counters" holds three
// per counter block, block after block; "state" is "counting", "waiting for count" (then "reading"
// is what the counter shows) or "waiting for trigger". With several boards on the bus, the first
// board's members are at the top and "otherBoards" lists the others' ("board" to "counters"
// each), in bus order. Keys not named here are ignored.

#include "device/sim/FirmwareModel.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace device::sim {

// Why a state could not be read, taken up or written.
class BoardStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A state file is a few tens of KiB; anything larger is not one.
inline constexpr std::size_t MaxBoardStateFileBytes = 256 * 1024;

std::string BoardStateText(const FirmwareModel& board);
// The state of several boards; laterEntries are boards the file held beyond them (JSON text
// each, as RestoreBoardState returned them), kept as they were.
std::string BoardStateText(std::span<const FirmwareModel* const> boards,
                           const std::vector<std::string>& laterEntries = {});
// Takes up the state in text, or throws BoardStateError saying what is wrong and changes
// nothing. JSON nested deeper than a state is refused.
void RestoreBoardState(FirmwareModel& board, std::string_view text);
// The same for the boards of a bus, each taking up its own entry; a board the text holds no
// entry for keeps its state. Returns the entries the text holds beyond the boards.
std::vector<std::string> RestoreBoardState(std::span<FirmwareModel* const> boards,
                                           std::string_view text);

// Takes up the state kept in file. Returns false when there is no such file: the board keeps
// the state it has. Throws BoardStateError for a file that cannot be read or is not a state
// of this board; the file is refused as any file a user names is (a symbolic link, a file that
// is not a plain file, one with other names, one larger than MaxBoardStateFileBytes).
bool LoadBoardStateFile(FirmwareModel& board, const std::filesystem::path& file);

// Writes a new file next to file and renames it over file, so that an interrupted save leaves
// the old state whole; a replaced file keeps its owner and mode. Throws BoardStateError.
void SaveBoardStateFile(const FirmwareModel& board, const std::filesystem::path& file);

// The lock file of a state file, next to it: file with ".lock" added.
std::filesystem::path BoardStateLockFile(const std::filesystem::path& file);

// Runs a program on the boards with their state kept in file (no file when it is empty). The
// run holds the file's lock from before the state is taken up until after it is saved; a
// second run on the same file meanwhile is refused at once (see WhenStateHeld). The state is saved
// once the program has returned, and only when it changed. A state that cannot be taken up
// starts nothing and returns 2, one that cannot be saved returns 1; either is said on standard
// error after programName. Otherwise returns what the program returned.
//
// What a run does when another run holds the file: the command line says so and fails; the
// window program ends as its second copy does, at once, silently, with 0.
struct WhenStateHeld {
    int exitCode = 1;
    bool said = true;
};
inline constexpr WhenStateHeld SecondCopyOfTheWindow{0, false};

int RunWithBoardState(std::span<FirmwareModel* const> boards, const std::filesystem::path& file,
                      const char* programName, const std::function<int()>& program,
                      WhenStateHeld whenHeld = {});
int RunWithBoardState(FirmwareModel& board, const std::filesystem::path& file,
                      const char* programName, const std::function<int()>& program,
                      WhenStateHeld whenHeld = {});

} // namespace device::sim
