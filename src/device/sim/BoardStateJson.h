#pragma once

// The state file's reading for a state already parsed as JSON (see BoardStateFile.h), for the
// code that builds one in memory rather than from a text.

#include "device/sim/FirmwareModel.h"

#include <nlohmann/json_fwd.hpp>

#include <span>
#include <string>
#include <vector>

namespace device::sim {

// As RestoreBoardState, for the value a state's text parses to.
std::vector<std::string> RestoreParsedBoardState(std::span<FirmwareModel* const> boards,
                                                 const nlohmann::json& file);
void RestoreParsedBoardState(FirmwareModel& board, const nlohmann::json& file);

} // namespace device::sim
