/*
 * Keeps a scroll box filled with a changeable number of like rows, each a panel with two edits and
 * a check box. Rows are added and removed at the end, so the index of a remaining row never
 * changes. Filling the table never adds rows: resize has to come first when there are more texts
 * than rows, or the surplus texts are dropped.
 */
#include "BitRowTable.h"

#include "ControlFactory.h"
#include "EditorKit.h"
#include "ToolContext.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>

namespace tools {

namespace {
constexpr int rowHeight = 24, rowWidth = 193;
}

BitRowTable::BitRowTable(ToolContext& context, QScrollArea* box, QString rowName)
    : context_(context), box_(box), rowName_(std::move(rowName)) {}

// The index gives both the name and the place: row 3 starts 72 pixels from the top.
BitRow BitRowTable::createRow(std::size_t index) {
    BitRow row;
    row.Panel = new QWidget(box_->widget());
    setDesignPlace(row.Panel, (rowName_ + QString::number(index)).toLatin1().constData(),
                   {0, rowHeight * static_cast<int>(index), rowWidth, rowHeight});
    const config::BitRowTexts fresh;
    row.LeftEdit = edit(row.Panel, "LeftEdit", {8, 8, 41, 21}, QString::fromStdString(fresh.left));
    context_.useEditKeyPress(row.LeftEdit);
    row.InvertCheck = new QCheckBox(row.Panel);
    setDesignPlace(row.InvertCheck, "InvertCheck", {72, 8, 25, 17});
    // Like every check box, at least as wide as it needs; all rows' boxes are alike.
    if (checkWidth_ < 0)
        checkWidth_ = row.InvertCheck->sizeHint().width();
    if (checkWidth_ > row.InvertCheck->width())
        row.InvertCheck->resize(checkWidth_, row.InvertCheck->height());
    row.RightEdit =
        edit(row.Panel, "RightEdit", {120, 8, 41, 21}, QString::fromStdString(fresh.right));
    context_.useEditKeyPress(row.RightEdit);
    // Qt keeps a child hidden when it is created under a parent that is already visible, so the
    // panel is shown explicitly.
    row.Panel->show();
    return row;
}

// Going from 5 rows to 3 deletes panels 3 and 4 and returns false; going from 3 to 5 creates rows
// 3 and 4 and returns true.
bool BitRowTable::resize(std::size_t count) {
    const std::size_t current = rows.size();
    if (count == current)
        return false;
    const RedrawFreeze freeze({box_});
    for (std::size_t i = count; i < current; ++i)
        delete rows[i].Panel; // the row's panel owns the row's other controls
    // The entries of the deleted panels hold dangling pointers until this line drops them.
    if (count < current)
        rows.resize(count);
    for (std::size_t i = current; i < count; ++i)
        rows.push_back(createRow(i));
    fitContent(box_, rowWidth, rowHeight * static_cast<int>(count));
    return count > current;
}

void BitRowTable::show(const std::vector<config::BitRowTexts>& texts) {
    for (std::size_t i = 0; i < rows.size() && i < texts.size(); ++i) {
        showText(rows[i].LeftEdit, texts[i].left);
        rows[i].InvertCheck->setChecked(texts[i].invert);
        showText(rows[i].RightEdit, texts[i].right);
    }
}

std::vector<config::BitRowTexts> BitRowTable::texts() const {
    std::vector<config::BitRowTexts> values;
    values.reserve(rows.size());
    for (const BitRow& row : rows)
        values.push_back(
            {textOf(row.LeftEdit), row.InvertCheck->isChecked(), textOf(row.RightEdit)});
    return values;
}

} // namespace tools
