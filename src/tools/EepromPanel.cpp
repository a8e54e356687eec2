/*
 * Builds the controls for the EEPROM tools and ties their buttons to the panel's slots, all in the
 * constructor. The panel is a plain QObject without a window of its own: its controls go on two
 * pages passed in by the caller, the client area and the debug page.
 */
#include "EepromPanel.h"

#include "ControlFactory.h"
#include "ToolContext.h"
#include "Wiring.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tools {

EepromPanel::EepromPanel(ToolContext& context, QWidget* client, QWidget* debugPage, QObject* parent)
    : QObject(parent), context_(context) {
    setObjectName("EepromPanel");
    ReadDEFRaw = button(client, "ReadDEFRaw", {191, 4, 162, 25}, "Read EEPROM DEF",
                        "Reads the DEF struct from EEPROM");
    ReadUSR =
        button(client, "ReadUSR", {363, 4, 75, 25}, "Read USR", "Read EEPROM from $1E00 to $1E1F");

    // Positions inside the box count from its own top left corner: addrEdit covers x 13 to 134 and
    // readBtn starts at 143, 9 pixels further on.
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
    // Puts the button on top of its siblings; one created or raised later could cover it again.
    ListClear->raise();

    // Wiring has to come after the creation above, because the control pointers have no initial
    // value.
    onClick(context_, ReadDEFRaw, this, &EepromPanel::ReadDEFRawClick);
    onClick(context_, ReadUSR, this, &EepromPanel::ReadUSRClick);
    onClick(context_, readBtn, this, &EepromPanel::readBtnClick);
    onClick(context_, writeBtn, this, &EepromPanel::writeBtnClick);
    onClick(context_, ListClear, this, &EepromPanel::ListClearClick);
    context_.useEditKeyPress(addrEdit);
    context_.useEditKeyPress(dataEdit);
}

// The EEPROM tools' handlers are not built yet.
void EepromPanel::ReadDEFRawClick(QObject*) {}
void EepromPanel::ReadUSRClick(QObject*) {}
void EepromPanel::readBtnClick(QObject*) {}
void EepromPanel::writeBtnClick(QObject*) {}
void EepromPanel::ListClearClick(QObject*) {}

} // namespace tools
