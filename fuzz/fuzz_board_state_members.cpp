// The members of the simulated board's state, fed any JSON text. The EEPROM rows are more than
// 25 KB of a state's text and there is only one form of them, so the target puts in the
// factory's rows where the text's list of rows is short or missing: the fuzzer's time goes to
// the members around them and to the rows it writes itself.
//
// As for the whole file: a state must either be taken up whole or be refused with the board
// left exactly as it was, and a state taken up must come back the same through its text.

#include "device/sim/BoardStateFile.h"
#include "device/sim/BoardStateJson.h"
#include "device/sim/FirmwareModel.h"
#include "files/UserFiles.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzInput.h"

namespace {

const nlohmann::json& FactoryEepromRows() {
    static const nlohmann::json rows = files::ParseBoundedJson(
        device::sim::BoardStateText(device::sim::FirmwareModel()))["eeprom"];
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::json file;
    try {
        file = files::ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const files::FileError&) {
        return 0; // texts that are not JSON are fuzz_board_state's
    }
    if (file.is_object()) {
        nlohmann::json& rows = file["eeprom"]; // a missing list is an empty one
        if (rows.is_null())
            rows = nlohmann::json::array();
        const nlohmann::json& factoryRows = FactoryEepromRows();
        for (std::size_t row = rows.is_array() ? rows.size() : factoryRows.size();
             row < factoryRows.size(); ++row)
            rows.push_back(factoryRows[row]);
    }

    device::sim::FirmwareModel board;
    const device::sim::FirmwareModel::State factory = board.state();
    try {
        device::sim::RestoreParsedBoardState(board, file);
    } catch (const device::sim::BoardStateError&) {
        fuzz::Require(board.state() == factory);
        return 0;
    }
    device::sim::FirmwareModel again;
    device::sim::RestoreBoardState(again, device::sim::BoardStateText(board));
    fuzz::Require(again.state() == board.state());
    return 0;
}
