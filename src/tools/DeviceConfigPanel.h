#pragma once

#include "ControlFactory.h"
#include "RuntimeFields.h"

#include "config/DefEditorTexts.h"
#include "device/VendorRequests.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace tools {

class ToolContext;

// The DEF settings' edits that the feature panel shows next to its commands; the DEF record
// is read into them and the DEF image built from them.
struct DefSettingEdits {
    QLineEdit* globalTickEdit = nullptr;
    QLineEdit* debTickEdit = nullptr;
    QLineEdit* debTimeEdit = nullptr;
    QLineEdit* latchEdit = nullptr;
    QLineEdit* pwmTickEdit = nullptr;
    QLineEdit* pwmCountEdit = nullptr;
    QLineEdit* mapTickEdit = nullptr;
    QLineEdit* mapCountEdit = nullptr;
};

// The board's layout and defaults: "Read PNP+DEF" reads the PNP descriptor and the DEF
// record, the editors are built to match, and the DEF and WDG images are written back.
class DeviceConfigPanel : public QObject {
    Q_OBJECT
public:
    // The PWM and MAP rows go into scroll boxes of the feature panel, which also shows the
    // DEF settings' edits.
    DeviceConfigPanel(ToolContext& context, QWidget* client, QWidget* defPage, QWidget* wdgPage,
                      QScrollArea* pwmRowsBox, QScrollArea* mapRowsBox, DefSettingEdits settings,
                      QObject* parent);

    // Makes the run-time editors match the counts of the PNP descriptor.
    void BuildConfigEditors();
    // Reads the board's DEF record into the editors and describes it in the debug log.
    void LoadDEFIntoEditors();

public slots:
    void ReadPNPClick(QObject* Sender);
    void defButtonClick(QObject* Sender);
    void wdgButtonClick(QObject* Sender);

public:
    QPushButton* ReadPNP;

    QGroupBox* iostructGB;
    QLabel* iostructDIOConLabel;
    QLabel* iostructDIOBytesLabel;
    QLabel* Label28;
    QLabel* Label29;
    QLabel* Label30;
    QScrollArea* adcSB;
    QScrollArea* _8254SB;
    QScrollArea* dacSB;
    QPushButton* defButton;
    QLineEdit* def_DACSetEdit;

    QGroupBox* WDG_GB;
    QLabel* WDGiostructdioconLabel;
    QLabel* WDGiostructdiobytesLabel;
    QLabel* Label31;
    QLineEdit* wdgSecondsEdit;
    QPushButton* wdgButton;
    QLineEdit* wdg_DACSetEdit;
    QLabel* Label33;
    QLabel* Label34;
    QLabel* Label35;
    QScrollArea* WDGadcSB;
    QScrollArea* WDG_8254SB;
    QScrollArea* WDGdacSB;

private:
    // The editors of one I/O record: the DEF page's or the WDG page's.
    struct IoPage {
        std::vector<QLineEdit*>& adc;
        std::vector<QLineEdit*>& dioCon;
        std::vector<QLineEdit*>& dio;
        std::vector<CtrBlockRow>& ctr;
        std::vector<QLineEdit*>& dac;
        QLineEdit* dacRange;
    };
    IoPage defIo();
    IoPage wdgIo();

    enum class TableOutcome { failed, empty, read };
    // The length byte, then the whole table into the zeroed buffer; each result goes to
    // ShowResult.
    TableOutcome readTable(const device::vendor::VendorRead& read,
                           device::vendor::TableBuffer& table);

    QLineEdit* createEdit(QWidget* container, const QString& name, int left, int top, int width,
                          const QString& text, bool upperCase);
    CtrBlockRow createCounterRow(QScrollArea* box, const QString& name, std::size_t index);
    BitRow createBitRow(QScrollArea* box, const QString& name, std::size_t index);
    QCheckBox* rowCheckBox(QWidget* panel, const char* name, Place place, const QString& caption);

    config::IoStructTexts ioTexts(const IoPage& page) const;
    void showIoTexts(const IoPage& page, const config::IoStructTexts& texts);
    void sendImage(std::uint16_t index, const std::vector<std::uint8_t>& image);

    ToolContext& context_;
    QScrollArea* pwmRowsBox_;
    QScrollArea* mapRowsBox_;
    DefSettingEdits settings_;
    std::map<QString, int> rowCheckWidths_;
};

} // namespace tools
