#pragma once

#include "config/DefEditorTexts.h"

#include <QString>

#include <cstddef>
#include <vector>

class QCheckBox;
class QLineEdit;
class QScrollArea;
class QWidget;

namespace tools {

class ToolContext;

// One row of a PWM or MAP table: bit index or source bit, invert flag, duty cycle or
// destination bit. The row's panel owns the other three controls.
struct BitRow {
    QWidget* Panel = nullptr;
    QLineEdit* LeftEdit = nullptr;
    QCheckBox* InvertCheck = nullptr;
    QLineEdit* RightEdit = nullptr;
};

// The rows of the PWM channels or of the MAP operations, stacked in their scroll box.
class BitRowTable {
public:
    // rowName: the rows' object names are it followed by the index.
    BitRowTable(ToolContext& context, QScrollArea* box, QString rowName);
    BitRowTable(const BitRowTable&) = delete;
    BitRowTable& operator=(const BitRowTable&) = delete;

    // Rows past the count go; those below it keep what they hold; new ones show "0", not
    // inverted, "100". Returns whether a row was made.
    bool resize(std::size_t count);
    // Fills the rows from the start, as far as both reach.
    void show(const std::vector<config::BitRowTexts>& texts);
    std::vector<config::BitRowTexts> texts() const;

    std::vector<BitRow> rows;

private:
    BitRow createRow(std::size_t index);

    ToolContext& context_;
    QScrollArea* box_;
    QString rowName_;
    int checkWidth_ = -1;
};

} // namespace tools
