#include "EepromPanel.h"

#include "ControlFactory.h"
#include "DebugLog.h"
#include "ToolContext.h"
#include "Wiring.h"

#include "config/EepromTools.h"
#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace tools {

namespace {
std::string textOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}
} // namespace

EepromPanel::EepromPanel(ToolContext& context, QWidget* client, QWidget* debugPage, QObject* parent)
    : QObject(parent), context_(context) {
    setObjectName("EepromPanel");
    ReadDEFRaw = button(client, "ReadDEFRaw", {191, 4, 162, 25}, "Read EEPROM DEF",
                        "Reads the DEF struct from EEPROM");
    ReadUSR =
        button(client, "ReadUSR", {363, 4, 75, 25}, "Read USR", "Read EEPROM from $1E00 to $1E1F");

    GroupBox2 = groupBox(client, "GroupBox2", {1240, 160, 233, 97}, "Generic EEPROM Tools ");
    QWidget* e = GroupBox2;
    Label1 = label(e, "Label1", {13, 21, 119, 13}, "EEprom Addr (0 to 1FFF):");
    addrEdit = edit(e, "addrEdit", {13, 37, 121, 21}, "1FFF", plain,
                    "Location in EEPROM to Read, or Write.  Must be in Hex, between 0 and 1FFF");
    readBtn = button(e, "readBtn", {143, 36, 79, 25}, "Read Byte", "READ BYTE from EEPROM");
    Label2 = label(e, "Label2", {13, 58, 74, 13}, "Data (00 to FF):");
    dataEdit = edit(e, "dataEdit", {13, 72, 121, 21}, "00", plain, "Value to Write to EEPROM");
    writeBtn = button(e, "writeBtn", {141, 68, 81, 25}, "Write Byte", "WRITE BYTE to EEPROM");

    // Lies over the debug log's top right corner.
    ListClear = button(debugPage, "ListClear", {390, 4, 19, 25}, "X");
    ListClear->raise();

    onClick(context_, ReadDEFRaw, this, &EepromPanel::ReadDEFRawClick);
    onClick(context_, ReadUSR, this, &EepromPanel::ReadUSRClick);
    onClick(context_, readBtn, this, &EepromPanel::readBtnClick);
    onClick(context_, writeBtn, this, &EepromPanel::writeBtnClick);
    onClick(context_, ListClear, this, &EepromPanel::ListClearClick);
    context_.useEditKeyPress(addrEdit);
    context_.useEditKeyPress(dataEdit);
}

void EepromPanel::readBtnClick(QObject*) {
    const std::uint16_t address = config::ReadByteAddress(textOf(addrEdit));
    std::uint8_t byte[1] = {0};
    std::uint32_t length = 1;
    showEepromRead(address, length, byte);
    // Logged whatever the result: a failed read shows what the byte holds.
    context_.debugLog().append(QString::fromStdString(config::ReadByteLine(address, byte[0])));
}

void EepromPanel::writeBtnClick(QObject*) {
    const std::string addressText = textOf(addrEdit);
    const std::optional<std::uint16_t> address = config::WriteByteAddress(addressText);
    if (!address) {
        context_.showError(QString::fromStdString(config::BadWriteAddressMessage(addressText)));
        return;
    }
    const std::uint32_t data = config::WriteByteData(textOf(dataEdit));
    if (data > 0xFF)
        return;
    const auto value = static_cast<std::uint8_t>(data);
    const std::uint32_t code =
        context_.ShowResult(device::vendor::EEPROMWrite(context_.library(), *address, value));
    if (code == device::result::Success)
        context_.debugLog().append(QString::fromStdString(config::WriteByteLine(*address, value)));
}

std::uint32_t EepromPanel::showEepromRead(std::uint16_t address, std::uint32_t& length,
                                          std::span<std::uint8_t> data) {
    return context_.ShowResult(
        device::vendor::EEPROMRead(context_.library(), address, length, data));
}

void EepromPanel::DumpEEPROMTable(std::uint16_t address, const std::string& name,
                                  std::uint32_t fixedLength, bool lengthPrefixed) {
    DebugLog& log = context_.debugLog();
    log.separate();
    // Fresh for every dump: nothing of an earlier one shows.
    device::vendor::TableBuffer buffer{};
    std::uint32_t length = 1;
    if (lengthPrefixed &&
        showEepromRead(address, length, std::span(buffer).first(1)) != device::result::Success)
        return;
    const std::uint32_t tableLength =
        config::TableDumpLength(lengthPrefixed, fixedLength, buffer[0]);
    length = tableLength;
    if (tableLength != 0 && showEepromRead(address, length, buffer) != device::result::Success)
        return;
    const auto received = std::span(buffer).first(std::min<std::size_t>(length, buffer.size()));
    log.append(QString::fromStdString(config::TableDumpText(address, name, tableLength, received)));
    log.separate();
}

void EepromPanel::ReadUSRClick(QObject*) {
    static_assert(device::vendor::UserAreaSize <= std::tuple_size_v<device::vendor::TableBuffer>);
    DumpEEPROMTable(device::vendor::UserAreaAddress, "USER", device::vendor::UserAreaSize, false);
}

void EepromPanel::ReadDEFRawClick(QObject*) {
    DumpEEPROMTable(device::vendor::DefTableAddress, "DEF", 0, true);
}

void EepromPanel::ListClearClick(QObject*) {
    context_.debugLog().clear();
}

} // namespace tools
