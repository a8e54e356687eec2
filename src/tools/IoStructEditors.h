#pragma once

#include "config/DefEditorTexts.h"
#include "config/PnpDescriptor.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstddef>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QWidget;

namespace tools {

class TabChain;
class ToolContext;

// The editors of one 8254 counter block; the block's panel owns the rest of the row.
struct CtrBlockRow {
    QWidget* Panel = nullptr;
    QLabel* Caption = nullptr;
    std::array<QComboBox*, 3> ModeCombo{};
    std::array<QCheckBox*, 3> LoadCheck{};
    std::array<QLineEdit*, 3> LoadEdit{};
};

// Where one page's editors go: its IO_STRUCT group box, the scroll box of its two DIO rows
// with their captions, the scroll boxes of its adc, counter and dac editors, and the edit of
// its dacrange byte.
struct IoStructPlaces {
    QGroupBox* group = nullptr;
    QScrollArea* dioBox = nullptr;
    QLabel* dioConLabel = nullptr;
    QLabel* dioLabel = nullptr;
    QScrollArea* adcBox = nullptr;
    QScrollArea* counterBox = nullptr;
    QScrollArea* dacBox = nullptr;
    QLineEdit* dacRange = nullptr;
};

// The run-time editors of one I/O record, on the DEF page or on the WDG page: one per
// element that the PNP descriptor announces.
class IoStructEditors {
public:
    // The WDG page's adc and DIO control edits do not upper-case what is typed.
    enum class UpperCase { everyEdit, notAdcNorDioCon };

    // arrayPrefix: "Def" or "Wdg"; an editor's object name is the array's name and its index.
    IoStructEditors(ToolContext& context, IoStructPlaces places, QString arrayPrefix,
                    UpperCase upperCase);
    IoStructEditors(const IoStructEditors&) = delete;
    IoStructEditors& operator=(const IoStructEditors&) = delete;

    // Makes the editors match the counts: those past a count go, those below it keep what
    // they hold, missing ones are made with their first texts. Returns whether one was made.
    bool resize(const config::PnpDescriptor& counts);
    // The page's editors in the order in which they are made.
    void addToTabChain() const;

    // Fills the editors from the start, as far as both reach; the dacrange edit only when the
    // record has the byte.
    void show(const config::IoStructTexts& texts);
    config::IoStructTexts texts() const;

    std::vector<QLineEdit*> adcEdits, dioConEdits, dioEdits, dacEdits;
    std::vector<CtrBlockRow> ctrRows;

private:
    bool matches(const config::PnpDescriptor& counts) const;
    QLineEdit* createEdit(QWidget* container, const char* array, std::size_t index, int left,
                          int top, int width, const QString& text, bool upperCase);
    CtrBlockRow createCounterRow(std::size_t index);
    void showCaption(QLabel* label, const QString& caption);
    QPoint dioRowsOrigin() const;
    void fitDioRows();

    ToolContext& context_;
    IoStructPlaces places_;
    QString prefix_;
    UpperCase upperCase_;
    int loadCheckWidth_ = -1;
};

} // namespace tools
