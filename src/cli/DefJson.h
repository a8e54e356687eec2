#pragma once

#include "config/DefEditorTexts.h"
#include "config/PnpDescriptor.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

// The DEF record and the WDG image as JSON: every value under the board's name for its field
// (snake_case: latch_tick_divisor, dio_bytes, ...), in the number form its editor shows, with
// the layout counts of the descriptor they belong to. A file of the window's editor names
// (latchEdit, ...), as earlier versions wrote it, is read as well.
namespace cli {

// A file that cannot be written to the board: the message names the field.
class RefusedFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

nlohmann::ordered_json DefRecordJson(const config::PnpDescriptor& descriptor,
                                     const config::DefEditorTexts& texts);
nlohmann::ordered_json WdgImageJson(const config::PnpDescriptor& descriptor,
                                    const config::DefEditorTexts& texts);

// The texts of a file that DefRecordJson / WdgImageJson made, checked against the board's
// descriptor: every field there, nothing else, each a number of its editor's form within its
// field's range and the board's own limits (DIO bits, PWM channels, MAP indexes), which the
// message names. Throws RefusedFile.
config::DefEditorTexts DefTextsFromJson(const nlohmann::json& file,
                                        const config::PnpDescriptor& board);
config::DefEditorTexts WdgTextsFromJson(const nlohmann::json& file,
                                        const config::PnpDescriptor& board);

} // namespace cli
