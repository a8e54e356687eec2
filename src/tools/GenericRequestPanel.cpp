#include "GenericRequestPanel.h"

#include "Anchors.h"
#include "ControlFactory.h"
#include "Controls.h"
#include "RuntimeFields.h"
#include "ToolContext.h"
#include "Wiring.h"

#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/GenericRequest.h"
#include "device/BusFacts.h"
#include "device/DeviceLibrary.h"
#include "device/VendorRequests.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <vector>

namespace tools {

namespace {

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
    keyHook_ = new KeyPressHook(
        [this](QObject* sender, QChar& key) {
            context_.runHandler([&] { EditKeyPress(sender, key); });
        },
        this);
    createControls(client);
    wireEvents();
    client->window()->installEventFilter(this);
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

bool GenericRequestPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    // Enter presses the button that has the focus; elsewhere in the window it presses the
    // default button, when there is one.
    QPushButton* pressed =
        qobject_cast<QPushButton*>(static_cast<QWidget*>(watched)->focusWidget());
    if (!pressed)
        pressed = WriteButton->isDefault()  ? WriteButton
                  : ReadButton->isDefault() ? ReadButton
                                            : nullptr;
    if (!pressed || !pressed->isEnabled())
        return QObject::eventFilter(watched, event);
    pressed->click();
    return true;
}

void GenericRequestPanel::giveDefaultMark(QPushButton* button) {
    QPushButton* other = button == WriteButton ? ReadButton : WriteButton;
    other->setDefault(false);
    button->setDefault(true);
}

config::DefaultButton GenericRequestPanel::defaultButton() const {
    if (ReadButton->isDefault())
        return config::DefaultButton::Read;
    if (WriteButton->isDefault())
        return config::DefaultButton::Write;
    return config::DefaultButton::None;
}

void GenericRequestPanel::EditKeyPress(QObject*, QChar& Key) {
    if (Key >= u'a' && Key <= u'z')
        Key = Key.toUpper();
}

void GenericRequestPanel::WriteDataEditChange(QObject*) {
    const auto count = config::WriteDataByteCount(textOf(WriteDataEdit));
    WriteLenLabel->setText(count ? QString::number(*count) : QString());
    QPalette colours = WriteDataEdit->palette();
    const QPalette system = QApplication::palette(WriteDataEdit);
    colours.setColor(QPalette::Base, count ? system.color(QPalette::Base) : invalidBackground);
    colours.setColor(QPalette::Text, count ? system.color(QPalette::Text) : invalidText);
    WriteDataEdit->setPalette(colours);
}

void GenericRequestPanel::WriteButtonClick(QObject*) {
    giveDefaultMark(WriteButton);
    const std::vector<std::uint8_t> data = codec::ParseHexBytes(textOf(WriteDataEdit));
    if (const auto refusal = config::WriteLengthRefusal(
            data.size(), device::MaxTransferLength(context_.library()))) {
        context_.showError(QString::fromStdString(*refusal));
        return;
    }
    const config::RequestFields fields =
        config::RequestFieldsFromTexts(textOf(ReqEdit), textOf(ValueEdit), textOf(IndexEdit));
    context_.ShowResult(context_.library().GenericVendorWrite(device::diOnly, fields.request,
                                                              fields.value, fields.index, data));
}

void GenericRequestPanel::ReadButtonClick(QObject*) {
    giveDefaultMark(ReadButton);
    const std::int32_t wanted = codec::DecimalFieldValue(textOf(ReadLenEdit));
    if (const auto refusal =
            config::ReadLengthRefusal(wanted, device::MaxTransferLength(context_.library()))) {
        context_.showError(QString::fromStdString(*refusal));
        return;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(wanted));
    const config::RequestFields fields =
        config::RequestFieldsFromTexts(textOf(ReqEdit), textOf(ValueEdit), textOf(IndexEdit));
    std::uint32_t length = static_cast<std::uint32_t>(wanted);
    if (context_.ShowResult(context_.library().GenericVendorRead(
            device::diOnly, fields.request, fields.value, fields.index, length, buffer)) != 0)
        return;
    const auto received =
        std::span<const std::uint8_t>(buffer).first(std::min<std::size_t>(length, buffer.size()));
    const config::ReadReplyTexts reply = config::ReadReplyTextsOf(received);
    setText(ReadDataEdit, reply.data);
    setText(ReadLenEdit, reply.length);
}

void GenericRequestPanel::stage(const config::StagedRequest& staged) {
    setText(ReqEdit, staged.request);
    setText(ValueEdit, staged.value);
    setText(IndexEdit, staged.index);
    setText(WriteDataEdit, staged.writeData);
    setText(ReadLenEdit, staged.readLength);
    (staged.focus == config::SendButton::Read ? ReadButton : WriteButton)->setFocus();
}

void GenericRequestPanel::stageWatchdog(std::uint16_t valueAndIndex) {
    // The read's outcome is not shown; a failed read stages no data bytes.
    std::array<std::uint8_t, 1> byteCount{};
    std::uint32_t length = byteCount.size();
    const device::ResultCode code = device::vendor::EEPROMRead(
        context_.library(), device::vendor::WatchdogLengthAddress, length, byteCount);
    const std::uint8_t count = code == 0 && length == byteCount.size() ? byteCount[0] : 0;
    stage(config::StageRequest(device::vendor::WatchdogRequest, valueAndIndex, count, count + 3u,
                               config::SendButton::Write));
}

void GenericRequestPanel::WatchdogVRClick(QObject*) {
    stageWatchdog(0x0000);
}

void GenericRequestPanel::WatchdogEEPROMVRClick(QObject*) {
    stageWatchdog(0x0001);
}

void GenericRequestPanel::dioVRClick(QObject*) {
    const std::uint32_t count = context_.fields().DIOByteCount;
    stage(config::StageRequest(device::vendor::DioRequest, 0, count, count,
                               config::SendButton::Read));
}

void GenericRequestPanel::DIOConfigVRClick(QObject*) {
    const std::uint32_t count = context_.fields().DIOByteCount + 1;
    stage(config::StageRequest(device::vendor::DioConfigRequest, 0, count, count,
                               config::SendButton::Write));
}

config::GenericToolFields GenericRequestPanel::fieldsToSave() const {
    return {textOf(ReqEdit),           textOf(ValueEdit),   textOf(IndexEdit),
            textOf(WriteDataEdit),     textOf(ReadLenEdit), defaultButton(),
            AutosaveCheck->isChecked()};
}

void GenericRequestPanel::LoadSettings() {
    if (const auto stored = store_.read(config::GenericToolValueNames))
        applyLoaded(config::LoadGenericToolSettings(*stored));
}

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
    if (loaded.writeData)
        WriteDataEditChange(WriteDataEdit);
    if (loaded.defaultButton == config::DefaultButton::Read)
        giveDefaultMark(ReadButton);
    else if (loaded.defaultButton == config::DefaultButton::Write)
        giveDefaultMark(WriteButton);
    if (loaded.autosave)
        AutosaveCheck->setChecked(*loaded.autosave);
    if (loaded.wrongTypeName)
        context_.showError(
            QString::fromStdString(config::InvalidDataTypeMessage(*loaded.wrongTypeName)));
}

void GenericRequestPanel::SaveButtonClick(QObject*) {
    // A store that cannot be written saves nothing, and says nothing.
    store_.write(config::GenericToolSettingsToSave(fieldsToSave()));
}

void GenericRequestPanel::FormDestroy(QObject* Sender) {
    if (AutosaveCheck->isChecked())
        SaveButtonClick(Sender);
    else
        store_.write(config::AutosaveOffSettings());
}

} // namespace tools
