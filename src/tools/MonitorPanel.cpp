#include "MonitorPanel.h"

#include "Anchors.h"
#include "ControlFactory.h"
#include "Fonts.h"
#include "ToolContext.h"
#include "Wiring.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

namespace tools {

MonitorPanel::MonitorPanel(ToolContext& context, QWidget* client, QObject* parent)
    : QObject(parent), context_(context), anchors_(new Anchors(this)) {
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

    onClick(context_, dioCB, this, &MonitorPanel::dioCBClick);
}

// The live monitor's handlers are not built yet.
void MonitorPanel::daqTimerTimer(QObject*) {}
void MonitorPanel::dioCBClick(QObject*) {}

} // namespace tools
