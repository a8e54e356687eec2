#include "GenericRequestPanel.h"

#include "Anchors.h"
#include "ControlFactory.h"
#include "Controls.h"
#include "ToolContext.h"
#include "Wiring.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tools {

GenericRequestPanel::GenericRequestPanel(ToolContext& context, QWidget* client,
                                         SettingsLocation settings, QObject* parent)
    : QObject(parent), context_(context), settings_(std::move(settings)),
      anchors_(new Anchors(this)) {
    setObjectName("GenericRequestPanel");
    keyHook_ = new KeyPressHook(
        [this](QObject* sender, QChar& key) {
            context_.runHandler([&] { EditKeyPress(sender, key); });
        },
        this);
    createControls(client);
    wireEvents();
}

void GenericRequestPanel::createControls(QWidget* client) {
    dioVR = button(client, "dioVR", {1260, 322, 137, 25}, "Setup DIO VR");
    DIOConfigVR = button(client, "DIOConfigVR", {1260, 394, 137, 25}, "Setup DIOConfig VR");
    WatchdogVR = button(client, "WatchdogVR", {412, 626, 177, 25}, "Setup Watchdog VR");
    WatchdogEEPROMVR =
        button(client, "WatchdogEEPROMVR", {604, 626, 177, 25}, "Setup Watchdog VR with EEPROM");
    for (QWidget* b : {dioVR, DIOConfigVR, WatchdogVR, WatchdogEEPROMVR})
        anchors_->anchor(b, akLeft | akBottom);

    GroupBox1 = groupBox(client, "GroupBox1", {0, 655, 1476, 141}, "Generic Vendor Request Tool ");
    anchors_->anchor(GroupBox1, akLeft | akRight | akBottom);

    QWidget* g = GroupBox1;
    Label3 = centredLabel(g, "Label3", {8, 16, 49, 17}, "Request");
    Label4 = centredLabel(g, "Label4", {56, 16, 57, 17}, "Value");
    Label5 = centredLabel(g, "Label5", {120, 16, 57, 17}, "Index");
    Label6 = centredLabel(g, "Label6", {184, 16, 1057, 17}, "Write Data");
    Label7 = centredLabel(g, "Label7", {1339, 16, 49, 17}, "Length");
    ReqEdit = edit(g, "ReqEdit", {16, 32, 33, 25}, "00", upperCase);
    ValueEdit = edit(g, "ValueEdit", {56, 32, 57, 25}, "0000", upperCase);
    IndexEdit = edit(g, "IndexEdit", {120, 32, 57, 25}, "0000", upperCase);
    WriteDataEdit = edit(g, "WriteDataEdit", {184, 32, 1146, 25}, "", upperCase);
    WriteLenLabel = label(g, "WriteLenLabel", {1347, 32, 33, 25}, "0", false);
    WriteLenLabel->setAlignment(Qt::AlignCenter);
    WriteButton = button(g, "WriteButton", {1387, 32, 73, 25}, "&Write");
    ReadDataEdit = edit(g, "ReadDataEdit", {16, 64, 1314, 25}, "", upperCase | readOnly);
    ReadLenEdit = edit(g, "ReadLenEdit", {1347, 64, 33, 25}, "0", upperCase);
    ReadButton = button(g, "ReadButton", {1387, 64, 73, 25}, "&Read");
    SaveButton = button(g, "SaveButton", {16, 88, 97, 25}, "Save As Defaults");
    AutosaveCheck = checkBox(g, "AutosaveCheck", {120, 88, 177, 25}, "Autosave As Defaults", true);
    anchors_->anchor(Label6, akLeft | akTop | akRight);
    anchors_->anchor(Label7, akTop | akRight);
    anchors_->anchor(WriteDataEdit, akLeft | akTop | akRight);
    anchors_->anchor(WriteLenLabel, akTop | akRight);
    anchors_->anchor(WriteButton, akTop | akRight);
    anchors_->anchor(ReadDataEdit, akLeft | akTop | akRight);
    anchors_->anchor(ReadLenEdit, akTop | akRight);
    anchors_->anchor(ReadButton, akTop | akRight);
}

void GenericRequestPanel::wireEvents() {
    onClick(context_, WriteButton, this, &GenericRequestPanel::WriteButtonClick);
    onClick(context_, ReadButton, this, &GenericRequestPanel::ReadButtonClick);
    onClick(context_, SaveButton, this, &GenericRequestPanel::SaveButtonClick);
    onClick(context_, dioVR, this, &GenericRequestPanel::dioVRClick);
    onClick(context_, DIOConfigVR, this, &GenericRequestPanel::DIOConfigVRClick);
    onClick(context_, WatchdogVR, this, &GenericRequestPanel::WatchdogVRClick);
    onClick(context_, WatchdogEEPROMVR, this, &GenericRequestPanel::WatchdogEEPROMVRClick);
    onChange(context_, WriteDataEdit, this, &GenericRequestPanel::WriteDataEditChange);
    useEditKeyPress(ReqEdit);
}

void GenericRequestPanel::useEditKeyPress(QLineEdit* edit) {
    edit->installEventFilter(keyHook_);
}

// The tool's handlers, presets and settings are not built yet.
void GenericRequestPanel::LoadSettings() {}
void GenericRequestPanel::FormDestroy(QObject*) {}
void GenericRequestPanel::EditKeyPress(QObject*, QChar&) {}
void GenericRequestPanel::WriteDataEditChange(QObject*) {}
void GenericRequestPanel::WriteButtonClick(QObject*) {}
void GenericRequestPanel::ReadButtonClick(QObject*) {}
void GenericRequestPanel::SaveButtonClick(QObject*) {}
void GenericRequestPanel::dioVRClick(QObject*) {}
void GenericRequestPanel::DIOConfigVRClick(QObject*) {}
void GenericRequestPanel::WatchdogVRClick(QObject*) {}
void GenericRequestPanel::WatchdogEEPROMVRClick(QObject*) {}

} // namespace tools
