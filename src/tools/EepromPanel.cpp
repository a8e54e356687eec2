/*
 * Reads and writes single EEPROM bytes and dumps two EEPROM tables, with the results going to the
 * result line and the debug log. Each handler turns the edits' texts into numbers through the
 * config helpers, calls one board operation on the context's library and passes its code to
 * ShowResult. The two dump buttons share DumpEEPROMTable. The panel keeps no EEPROM data of its
 * own between clicks.
 */
#include "EepromPanel.h"

#include "ControlFactory.h"
#include "DebugLog.h"
#include "ToolContext.h"
#include "Wiring.h"

#include "board/BoardOperations.h"
#include "config/EepromTools.h"
#include "device/ResultCodes.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <span>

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
    // Stacks the button above the siblings already on the page; one made later would lie over it.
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
    const board::EepromByte byte = board::ReadEepromByte(context_.library(), address);
    context_.ShowResult(byte.code);
    // Logged whatever the result: a failed read shows what the byte holds.
    context_.debugLog().append(QString::fromStdString(config::ReadByteLine(address, byte.value)));
}

// Checks the address before looking at the data, so a bad address is reported and nothing reaches
// the board. Unlike a read, a write is logged only when it succeeded.
void EepromPanel::writeBtnClick(QObject*) {
    const std::string addressText = textOf(addrEdit);
    const std::optional<std::uint16_t> address = config::WriteByteAddress(addressText);
    if (!address) {
        context_.showError(QString::fromStdString(config::BadWriteAddressMessage(addressText)));
        return;
    }
    const std::uint32_t data = config::WriteByteData(textOf(dataEdit));
    // Values wider than a byte end the handler here, with nothing written or logged. Without this
    // test the cast below would keep only the low eight bits: 0x1FF would be written as 0xFF.
    if (data > 0xFF)
        return;
    const auto value = static_cast<std::uint8_t>(data);
    const std::uint32_t code =
        context_.ShowResult(board::WriteEepromByte(context_.library(), *address, value));
    if (code == device::result::Success)
        context_.debugLog().append(QString::fromStdString(config::WriteByteLine(*address, value)));
}

// The flag alone chooses the table; the name only goes into the dump's text, so callers must pass
// a matching pair. The separating line is added before the read, so a failed dump can leave it in
// the log, but adds neither text nor a closing line.
void EepromPanel::DumpEEPROMTable(const std::string& name, bool lengthPrefixed) {
    DebugLog& log = context_.debugLog();
    log.separate();
    const board::TableDump dump = board::DumpEepromTable(
        context_.library(), lengthPrefixed ? board::EepromTable::Def : board::EepromTable::User);
    if (context_.ShowResult(dump.code) != device::result::Success)
        return;
    // The operation keeps no more than was asked for, whatever the library says arrived.
    log.append(QString::fromStdString(
        config::TableDumpText(dump.address, name, dump.readLength, dump.received)));
    log.separate();
}

void EepromPanel::ReadUSRClick(QObject*) {
    DumpEEPROMTable("USER", false);
}

void EepromPanel::ReadDEFRawClick(QObject*) {
    DumpEEPROMTable("DEF", true);
}

void EepromPanel::ListClearClick(QObject*) {
    context_.debugLog().clear();
}

} // namespace tools
