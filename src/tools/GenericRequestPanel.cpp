#include "GenericRequestPanel.h"

#include "Anchors.h"
#include "ControlFactory.h"
#include "RuntimeFields.h"
#include "ToolContext.h"
#include "Wiring.h"

#include "board/BoardOperations.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/GenericRequest.h"
#include "device/BusFacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <vector>

namespace tools {

namespace {

// toStdString yields UTF-8 and setText below reads UTF-8, so text survives the trip through
// std::string unchanged.
std::string textOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

void setText(QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
}

const QColor invalidBackground = Qt::red;
const QColor invalidText = Qt::white;

} // namespace

GenericRequestPanel::GenericRequestPanel(ToolContext& context, QWidget* client,
                                         SettingsLocation settings, QObject* parent)
    : QObject(parent), context_(context), store_(std::move(settings)), anchors_(new Anchors(this)) {
    setObjectName("GenericRequestPanel");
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
    // Unlike ReadDataEdit this stays editable, because it works both ways: it supplies the length
    // to ask for and then shows the length received.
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
    context_.useEditKeyPress(ReqEdit);
}

// Expects WriteButton or ReadButton. The other mark is cleared first, so the two are never both
// default, which eventFilter and defaultButton would each resolve differently: one tests Write
// first, the other Read.
void GenericRequestPanel::giveDefaultMark(QPushButton* button) {
    QPushButton* other = button == WriteButton ? ReadButton : WriteButton;
    other->setDefault(false);
    button->setDefault(true);
}

// None is the answer until a button has been clicked or a stored choice has been applied.
config::DefaultButton GenericRequestPanel::defaultButton() const {
    if (ReadButton->isDefault())
        return config::DefaultButton::Read;
    if (WriteButton->isDefault())
        return config::DefaultButton::Write;
    return config::DefaultButton::None;
}

void GenericRequestPanel::WriteDataEditChange(QObject*) {
    const auto count = config::WriteDataByteCount(textOf(WriteDataEdit));
    // The test is for a count being present, not for it being non-zero: a count of 0 shows "0" in
    // normal colours, and only a missing count blanks the label and turns the edit red.
    WriteLenLabel->setText(count ? QString::number(*count) : QString());
    QPalette colours = WriteDataEdit->palette();
    // The normal colours come from the application, not from the edit, whose own palette may still
    // hold the red and white of an earlier invalid text.
    const QPalette system = QApplication::palette(WriteDataEdit);
    colours.setColor(QPalette::Base, count ? system.color(QPalette::Base) : invalidBackground);
    colours.setColor(QPalette::Text, count ? system.color(QPalette::Text) : invalidText);
    WriteDataEdit->setPalette(colours);
}

void GenericRequestPanel::WriteButtonClick(QObject*) {
    giveDefaultMark(WriteButton);
    const std::vector<std::uint8_t> data = codec::ParseHexBytes(textOf(WriteDataEdit));
    const config::RequestFields fields =
        config::RequestFieldsFromTexts(textOf(ReqEdit), textOf(ValueEdit), textOf(IndexEdit));
    context_.ShowResult(board::VendorWrite(context_.library(), fields, data));
}

void GenericRequestPanel::ReadButtonClick(QObject*) {
    giveDefaultMark(ReadButton);
    const std::int32_t wanted = codec::DecimalFieldValue(textOf(ReadLenEdit));
    const config::RequestFields fields =
        config::RequestFieldsFromTexts(textOf(ReqEdit), textOf(ValueEdit), textOf(IndexEdit));
    // A length the transport cannot carry is refused in the error box, and nothing is sent.
    const board::ReceivedBytes received = board::VendorRead(context_.library(), fields, wanted);
    if (context_.ShowResult(received.code) != 0)
        return;
    const config::ReadReplyTexts reply = config::ReadReplyTextsOf(received.bytes);
    setText(ReadDataEdit, reply.data);
    setText(ReadLenEdit, reply.length);
}

// Nothing is sent here. Focusing a button makes it the one Enter presses, because eventFilter
// prefers the focused button to the default one; the default mark itself moves only once the
// button is clicked.
void GenericRequestPanel::stage(const config::StagedRequest& staged) {
    setText(ReqEdit, staged.request);
    setText(ValueEdit, staged.value);
    setText(IndexEdit, staged.index);
    setText(WriteDataEdit, staged.writeData);
    setText(ReadLenEdit, staged.readLength);
    (staged.focus == config::SendButton::Read ? ReadButton : WriteButton)->setFocus();
}

void GenericRequestPanel::WatchdogVRClick(QObject*) {
    // The read of the watchdog's byte count is not shown.
    stage(board::WatchdogPreset(context_.library(), false));
}

void GenericRequestPanel::WatchdogEEPROMVRClick(QObject*) {
    stage(board::WatchdogPreset(context_.library(), true));
}

void GenericRequestPanel::dioVRClick(QObject*) {
    stage(board::DioPreset(context_.fields().DIOByteCount));
}

void GenericRequestPanel::DIOConfigVRClick(QObject*) {
    stage(board::DioConfigPreset(context_.fields().DIOByteCount));
}

config::GenericToolFields GenericRequestPanel::fieldsToSave() const {
    // The values are matched by position, and the first five are all strings, so swapping two
    // would still compile and would save them under the wrong fields.
    return {textOf(ReqEdit),           textOf(ValueEdit),   textOf(IndexEdit),
            textOf(WriteDataEdit),     textOf(ReadLenEdit), defaultButton(),
            AutosaveCheck->isChecked()};
}

// With nothing stored, the controls keep the values createControls gave them.
void GenericRequestPanel::LoadSettings() {
    if (const auto stored = store_.read(config::GenericToolValueNames))
        applyLoaded(config::LoadGenericToolSettings(*stored));
}

// Each setting is applied on its own: a missing one leaves its control as it was and does not stop
// the rest.
void GenericRequestPanel::applyLoaded(const config::LoadedSettings& loaded) {
    const std::pair<QLineEdit*, const std::optional<std::string>&> texts[] = {
        {ReqEdit, loaded.request},
        {ValueEdit, loaded.value},
        {IndexEdit, loaded.index},
        {WriteDataEdit, loaded.writeData},
        {ReadLenEdit, loaded.readLength}};
    for (const auto& [edit, text] : texts) {
        if (text)
            setText(edit, *text);
    }
    // QLineEdit signals no change when it is given the text it already holds, such as an empty
    // string at start-up, so the count and colours are refreshed directly.
    if (loaded.writeData)
        WriteDataEditChange(WriteDataEdit);
    if (loaded.defaultButton == config::DefaultButton::Read)
        giveDefaultMark(ReadButton);
    else if (loaded.defaultButton == config::DefaultButton::Write)
        giveDefaultMark(WriteButton);
    if (loaded.autosave)
        AutosaveCheck->setChecked(*loaded.autosave);
    // Reported last, so the usable settings are already in place when the message appears.
    if (loaded.wrongTypeName)
        context_.showError(
            QString::fromStdString(config::InvalidDataTypeMessage(*loaded.wrongTypeName)));
}

void GenericRequestPanel::SaveButtonClick(QObject*) {
    // A store that cannot be written saves nothing, and says nothing.
    store_.write(config::GenericToolSettingsToSave(fieldsToSave()));
}

// Reads the check box and, when saving, the edits, so it must run while those widgets still exist.
// With autosave off, the current field values are not written.
void GenericRequestPanel::FormDestroy(QObject* Sender) {
    if (AutosaveCheck->isChecked())
        SaveButtonClick(Sender);
    else
        store_.write(config::AutosaveOffSettings());
}

} // namespace tools
