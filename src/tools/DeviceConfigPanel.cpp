#include "DeviceConfigPanel.h"

#include "ControlFactory.h"
#include "ToolContext.h"
#include "Wiring.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace tools {

DeviceConfigPanel::DeviceConfigPanel(ToolContext& context, QWidget* client, QWidget* defPage,
                                     QWidget* wdgPage, QScrollArea* pwmRowsBox,
                                     QScrollArea* mapRowsBox, QObject* parent)
    : QObject(parent), context_(context), pwmRowsBox_(pwmRowsBox), mapRowsBox_(mapRowsBox) {
    setObjectName("DeviceConfigPanel");
    ReadPNP = button(client, "ReadPNP", {13, 4, 164, 25}, "Read PNP+DEF",
                     "Click Once before anything else per card");

    iostructGB = groupBox(defPage, "iostructGB", {0, 4, 425, 465}, "IO_STRUCT");
    iostructDIOConLabel =
        label(iostructGB, "iostructDIOConLabel", {4, 16, 143, 13}, "DIO Control Bytes 0 through N");
    iostructDIOBytesLabel =
        label(iostructGB, "iostructDIOBytesLabel", {4, 56, 133, 13}, "DIO Data Bytes 0 through N");
    Label28 = label(iostructGB, "Label28", {16, 104, 55, 13}, "ADC Config");
    Label29 = label(iostructGB, "Label29", {96, 104, 57, 13}, "8254 Config");
    Label30 = label(iostructGB, "Label30", {312, 104, 55, 13}, "DAC Config");
    adcSB = scrollBox(iostructGB, "adcSB", {8, 120, 65, 337});
    _8254SB = scrollBox(iostructGB, "_8254SB", {80, 120, 217, 337});
    dacSB = scrollBox(iostructGB, "dacSB", {304, 120, 113, 337});
    defButton = button(iostructGB, "defButton", {312, 16, 105, 25}, "Config RAM DEF");
    def_DACSetEdit = edit(iostructGB, "def_DACSetEdit", {376, 88, 41, 21}, "0");

    WDG_GB = groupBox(wdgPage, "WDG_GB", {0, 4, 425, 465}, "IO_STRUCT");
    WDGiostructdioconLabel =
        label(WDG_GB, "WDGiostructdioconLabel", {4, 16, 143, 13}, "DIO Control Bytes 0 through N");
    WDGiostructdiobytesLabel =
        label(WDG_GB, "WDGiostructdiobytesLabel", {4, 56, 133, 13}, "DIO Data Bytes 0 through N");
    Label31 = label(WDG_GB, "Label31", {320, 8, 91, 13}, "Watchdog Timeout");
    wdgSecondsEdit = edit(WDG_GB, "wdgSecondsEdit", {320, 24, 89, 21}, "0000");
    wdgButton = button(WDG_GB, "wdgButton", {304, 48, 107, 25}, "Config RAM WDG");
    wdg_DACSetEdit = edit(WDG_GB, "wdg_DACSetEdit", {376, 88, 41, 21}, "0");
    Label33 = label(WDG_GB, "Label33", {16, 104, 55, 13}, "ADC Config");
    Label34 = label(WDG_GB, "Label34", {96, 104, 57, 13}, "8254 Config");
    Label35 = label(WDG_GB, "Label35", {312, 104, 55, 13}, "DAC Config");
    WDGadcSB = scrollBox(WDG_GB, "WDGadcSB", {8, 120, 65, 337});
    WDG_8254SB = scrollBox(WDG_GB, "WDG_8254SB", {80, 120, 217, 337});
    WDGdacSB = scrollBox(WDG_GB, "WDGdacSB", {304, 120, 113, 337});

    onClick(context_, ReadPNP, this, &DeviceConfigPanel::ReadPNPClick);
    onClick(context_, defButton, this, &DeviceConfigPanel::defButtonClick);
    onClick(context_, wdgButton, this, &DeviceConfigPanel::wdgButtonClick);
}

// Reading the descriptor, the editors and the images are not built yet.
void DeviceConfigPanel::BuildConfigEditors() {}
void DeviceConfigPanel::LoadDEFIntoEditors() {}
void DeviceConfigPanel::ReadPNPClick(QObject*) {}
void DeviceConfigPanel::defButtonClick(QObject*) {}
void DeviceConfigPanel::wdgButtonClick(QObject*) {}

} // namespace tools
