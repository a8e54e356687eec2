#pragma once

#include "config/PnpDescriptor.h"

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tools {

// One row of a PWM or MAP table: bit index or source bit, invert flag, duty cycle or
// destination bit. The panel owns the other three controls.
struct BitRow {
    QWidget* Panel = nullptr;
    QLineEdit* LeftEdit = nullptr;
    QCheckBox* InvertCheck = nullptr;
    QLineEdit* RightEdit = nullptr;
};

// The editors of one 8254 counter block; the panel owns the rest of the row.
struct CtrBlockRow {
    QWidget* Panel = nullptr;
    QLabel* Caption = nullptr;
    std::array<QComboBox*, 3> ModeCombo{};
    std::array<QCheckBox*, 3> LoadCheck{};
    std::array<QLineEdit*, 3> LoadEdit{};
};

// What the window knows of the attached board, and the editors built to match it. All
// zero or empty when the window is created.
struct RuntimeFields {
    // From the card detection.
    std::uint32_t DIOByteCount = 0;
    std::uint32_t CounterBlockCount = 0;
    // From the last PNP read.
    config::PnpDescriptor PNPStruct{};
    std::int32_t PNPValid = 0;
    // The run-time editors, sized by PNPStruct.
    std::vector<BitRow> MapRows, PwmRows;
    std::vector<CtrBlockRow> DefCtrRows;
    std::vector<QLineEdit*> DefAdcEdits, DefDioConEdits, DefDioEdits, DefDacEdits;
    std::vector<CtrBlockRow> WdgCtrRows;
    std::vector<QLineEdit*> WdgAdcEdits, WdgDioConEdits, WdgDioEdits, WdgDacEdits;
};

} // namespace tools
