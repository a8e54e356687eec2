/*
 * Builds the group of counter controls and turns each button click into one board operation. A
 * click reads the edits, converts them to numbers, calls the board function with the library from
 * the ToolContext and shows the result code through ShowResult. The group starts disabled, so its
 * buttons take no clicks until compatibleBoardFound is called. The controls are children of the
 * group box and are deleted with it, not by this object.
 */
#include "CounterPanel.h"

#include "Anchors.h"
#include "ControlFactory.h"
#include "ToolContext.h"
#include "Wiring.h"

#include "board/BoardOperations.h"
#include "codec/FloatText.h"
#include "codec/NumberText.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tools {

CounterPanel::CounterPanel(ToolContext& context, QWidget* client, QObject* parent)
    : QObject(parent), context_(context), anchors_(new Anchors(this)) {
    setObjectName("CounterPanel");
    ctrPanel = groupBox(client, "ctrPanel", {8, 528, 441, 81}, "Counter Tools");
    ctrPanel->setEnabled(false);
    // Comes after groupBox, which sets the geometry that anchor records. With left and bottom the
    // group keeps its size and moves with the client's lower edge.
    anchors_->anchor(ctrPanel, akLeft | akBottom);

    QWidget* c = ctrPanel;
    StartOutputFrequency =
        button(c, "StartOutputFrequency", {16, 15, 177, 25}, "CTR StartOutputFrequency");
    Label8 = label(c, "Label8", {240, 0, 55, 13}, "Target Freq");
    freqEdit = edit(c, "freqEdit", {240, 14, 81, 21}, "100000.0");
    Label9 = label(c, "Label9", {328, 0, 83, 13}, "Actual Frequency");
    actualFreqEdit = edit(c, "actualFreqEdit", {328, 14, 105, 21}, "10000.0", readOnly);
    ctrModeLost = button(c, "ctrModeLost", {16, 48, 105, 25}, "CTR Mode + Load");
    ctrModeOnly = button(c, "ctrModeOnly", {128, 48, 105, 25}, "Mode Only");
    Label10 = label(c, "Label10", {288, 40, 7, 13}, "B");
    ctrBlockEdit = edit(c, "ctrBlockEdit", {280, 52, 25, 21}, "0", plain, "CTR Block Index");
    Label11 = label(c, "Label11", {320, 40, 7, 13}, "C");
    ctrEdit = edit(c, "ctrEdit", {312, 52, 25, 21}, "0", plain, "CTR Counter Index");
    Label12 = label(c, "Label12", {352, 40, 16, 13}, "M#");
    ctrModeEdit =
        edit(c, "ctrModeEdit", {344, 52, 25, 21}, "2", plain, "CTR Mode Number (not mode byte)");
    Label13 = label(c, "Label13", {392, 40, 24, 13}, "Load");
    ctrLoadEdit = edit(c, "ctrLoadEdit", {376, 52, 49, 21}, "0000", plain, "CTR Load Value");

    onClick(context_, StartOutputFrequency, this, &CounterPanel::StartOutputFrequencyClick);
    onClick(context_, ctrModeLost, this, &CounterPanel::ctrModeLostClick);
    onClick(context_, ctrModeOnly, this, &CounterPanel::ctrModeOnlyClick);
}

namespace {

std::int32_t decimal(const QLineEdit* edit) {
    return codec::DecimalFieldValue(edit->text().toStdString());
}

} // namespace

void CounterPanel::compatibleBoardFound(bool hasCounterBlocks) {
    // Only the text colour depends on the counter blocks: without them the group keeps its
    // palette, but it is enabled all the same.
    if (hasCounterBlocks)
        ctrPanel->setPalette(ctrPanel->window()->palette());
    ctrPanel->setEnabled(true);
}

void CounterPanel::StartOutputFrequencyClick(QObject*) {
    const double hz = codec::FloatFieldValue(freqEdit->text().toStdString());
    // The block index is unsigned, so a value of -1 would become 4294967295 here.
    const auto block = static_cast<std::uint32_t>(decimal(ctrBlockEdit));
    board::OutputFrequency started;
    try {
        started = board::StartOutputFrequency(context_.library(), block, hz);
    } catch (const board::Refused&) {
        // The window shows a frequency it cannot send as a parameter the board refused.
        started.code = device::result::InvalidParameter;
    }
    // A refusal and an error code from the board both end here. The field is cleared so that the
    // frequency of an earlier start does not stand beside a failed one.
    if (context_.ShowResult(started.code) != 0) {
        actualFreqEdit->clear();
        return;
    }
    // What the board's clock could actually give.
    actualFreqEdit->setText(QString::fromStdString(codec::FloatToText(started.actualHz)));
}

// The load is read as hex and the other fields as decimal, so a load of 0010 means 16 while a mode
// of 10 means ten. The cast keeps the low 16 bits of the load.
void CounterPanel::ctrModeLostClick(QObject*) {
    const std::int32_t counter = decimal(ctrEdit);
    const std::int32_t mode = decimal(ctrModeEdit);
    const auto load =
        static_cast<std::uint16_t>(codec::HexFieldValue(ctrLoadEdit->text().toStdString()));
    const auto block = static_cast<std::uint32_t>(decimal(ctrBlockEdit));
    context_.ShowResult(board::LoadCounter(context_.library(), block, counter, mode, load));
}

// Takes the block, counter and mode from the same edits as ctrModeLostClick, but neither reads nor
// sends the load value.
void CounterPanel::ctrModeOnlyClick(QObject*) {
    const std::int32_t counter = decimal(ctrEdit);
    const std::int32_t mode = decimal(ctrModeEdit);
    const auto block = static_cast<std::uint32_t>(decimal(ctrBlockEdit));
    context_.ShowResult(board::SetCounterMode(context_.library(), block, counter, mode));
}

} // namespace tools
