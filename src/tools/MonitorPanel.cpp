#include "MonitorPanel.h"

#include "Anchors.h"
#include "ControlFactory.h"
#include "Fonts.h"
#include "MonitorHistory.h"
#include "PacedLabel.h"
#include "RuntimeFields.h"
#include "ToolContext.h"
#include "Wiring.h"

#include "board/MonitorSample.h"
#include "config/MonitorText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <string>

namespace tools {

struct MonitorPanel::Reading : board::MonitorReading {
    std::string dioText, counterText;
};

MonitorPanel::MonitorPanel(ToolContext& context, QWidget* client, QObject* parent)
    : QObject(parent), context_(context), anchors_(new Anchors(this)),
      reading_(std::make_unique<Reading>()) {
    setObjectName("MonitorPanel");
    dioBox = groupBox(client, "dioBox", {944, 8, 534, 145}, "DIO_ReadAll() ");
    ctrBox = groupBox(client, "ctrBox", {944, 160, 289, 161}, "CTR_8254ReadAll(I)");
    anchors_->anchor(dioBox, akLeft | akTop | akRight);

    // The check boxes sit on the top edge of their group box.
    dioCB = checkBox(dioBox, "dioCB", {81, -1, 72, 17}, "Enabled");
    dioCB->setLayoutDirection(Qt::RightToLeft);
    ltchCB = checkBox(dioBox, "ltchCB", {200, -2, 73, 17}, "Latched");
    ltchCB->setEnabled(false);
    debCB = checkBox(dioBox, "debCB", {280, -2, 81, 17}, "Debounced");
    debCB->setEnabled(false);
    dioLabel = label(dioBox, "dioLabel", {2, 15, 530, 128}, "", false);
    dioLabel->setAlignment(Qt::AlignCenter);
    dioLabel->setFont(consoleFont(19, true));
    anchors_->anchor(dioLabel, akLeft | akTop | akRight | akBottom);
    ctrCB = checkBox(ctrBox, "ctrCB", {112, -1, 57, 17}, "Enabled");
    ctrCB->setLayoutDirection(Qt::RightToLeft);
    ctrLabel = label(ctrBox, "ctrLabel", {2, 15, 285, 144}, "", false);
    ctrLabel->setAlignment(Qt::AlignCenter);
    ctrLabel->setFont(consoleFont(16, true));
    anchors_->anchor(ctrLabel, akLeft | akTop | akRight | akBottom);
    // The labels change up to a thousand times a second. Filling their own background makes
    // them opaque, so a new text repaints the label alone, not the group box behind it.
    // Their texts are plain: a new one is not searched for rich-text tags. Their size is
    // fixed (the anchors still stretch them with their box): a new text then does not ask
    // the box for a new layout, which would cost every tick a second pass of the event loop.
    for (QLabel* shown : {dioLabel, ctrLabel}) {
        shown->setAutoFillBackground(true);
        shown->setTextFormat(Qt::PlainText);
        shown->setFixedSize(shown->size());
    }
    dioCaption_ = new PacedLabel(dioLabel);
    ctrCaption_ = new PacedLabel(ctrLabel);

    // The window puts it in its status bar; it has no place among the design's controls.
    recordingLabel = new QLabel(client);
    recordingLabel->setObjectName("recordingLabel");
    history = new MonitorHistory(context_, {dioBox, ctrBox}, recordingLabel, this);

    onClick(context_, dioCB, this, &MonitorPanel::dioCBClick);
    for (QCheckBox* enabled : {dioCB, ctrCB})
        connect(enabled, &QCheckBox::toggled, this, &MonitorPanel::resumeTicks);
}

MonitorPanel::~MonitorPanel() = default;

namespace {

std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The monitor's texts end their lines in CR LF (DIO) or CR alone (counters); a label breaks
// lines only at LF and draws a CR as a blank, so each line end becomes one LF, in place.
// The texts are ASCII: a text the label already shows is found so without a copy.
void setCaption(PacedLabel* label, std::string& text) {
    std::size_t length = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        if (c == '\r') {
            if (at + 1 < text.size() && text[at + 1] == '\n')
                ++at;
            c = '\n';
        }
        text[length++] = c;
    }
    text.resize(length);
    const QLatin1StringView caption(text.data(), static_cast<qsizetype>(text.size()));
    if (label->text() != caption)
        label->setText(caption);
}

} // namespace

void MonitorPanel::daqTimerTimer(QObject* Sender) {
    const bool dio = dioCB->isChecked(), counters = ctrCB->isChecked();
    if (!dio && !counters) {
        if (auto* timer = qobject_cast<QTimer*>(Sender)) {
            ticker_ = timer;
            timer->stop();
        }
        return;
    }
    const RuntimeFields& fields = context_.fields();
    const config::MonitorSizes sizes = config::MonitorSizesFor(
        fields.PNPStruct.DIOBytes, fields.DIOByteCount, fields.CounterBlockCount);
    const board::MonitorChoice choice{dio, dio && ltchCB->isChecked(), dio && debCB->isChecked(),
                                      counters};
    const std::int64_t micros = nowMicros();
    board::MonitorReading& reading = *reading_;
    board::ReadMonitorSample(context_.library(), sizes, choice, reading);

    if (dio) {
        // The DIO reads' codes are not shown; bytes a read did not deliver show as 00.
        std::string& text = reading_->dioText;
        text.clear();
        config::AppendRawDioLine(text, reading.raw, sizes.rawBytes);
        if (choice.latched)
            config::AppendLatchedDioLines(text, reading.latched, sizes.groupBytes);
        if (choice.debounced)
            config::AppendDebouncedDioLine(text, reading.debounced, sizes.groupBytes);
        setCaption(dioCaption_, text);
    }
    if (counters) {
        context_.ShowMonitorResult(reading.countersCode);
        std::string& text = reading_->counterText;
        text.clear();
        config::AppendCounterTable(text, reading.counters, sizes.counterBlocks);
        setCaption(ctrCaption_, text);
    }
    history->keep(reading.sample(micros), config::SampleLayout::of(sizes), choice.groups());
}

void MonitorPanel::dioCBClick(QObject*) {
    ltchCB->setEnabled(dioCB->isChecked());
    debCB->setEnabled(dioCB->isChecked());
}

void MonitorPanel::resumeTicks(bool checked) {
    if (checked && ticker_ && !ticker_->isActive())
        ticker_->start();
}

} // namespace tools
