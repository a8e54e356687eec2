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
// is what the counter shows) or "waiting for trigger". Keys not named here are ignored.

#include "device/sim/FirmwareModel.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace device::sim {

// Why a state could not be read, taken up or written.
class BoardStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A state file is a few tens of KiB; anything larger is not one.
inline constexpr std::size_t MaxBoardStateFileBytes = 256 * 1024;

std::string BoardStateText(const FirmwareModel& board);
// Takes up the state in text, or throws BoardStateError saying what is wrong and changes
// nothing.
void RestoreBoardState(FirmwareModel& board, std::string_view text);

// Takes up the state kept in file. Returns false when there is no such file: the board keeps
// the state it has. Throws BoardStateError for a file that cannot be read or is not a state
// of this board; a symbolic link, a file that is not a regular file or is larger than
// MaxBoardStateFileBytes is refused as well.
bool LoadBoardStateFile(FirmwareModel& board, const std::filesystem::path& file);

// Writes a new file next to file and renames it over file, so that an interrupted save leaves
// the old state whole and no link planted at file is followed. Throws BoardStateError.
void SaveBoardStateFile(const FirmwareModel& board, const std::filesystem::path& file);

// Runs a program on board with the board's state kept in file (no file when it is empty): the
// state is taken up first and saved once the program has returned. A state that cannot be
// taken up starts nothing and returns 2, one that cannot be saved returns 1; either is said
// on standard error after programName. Otherwise returns what the program returned.
int RunWithBoardState(FirmwareModel& board, const std::filesystem::path& file,
                      const char* programName, const std::function<int()>& program);

} // namespace device::sim
