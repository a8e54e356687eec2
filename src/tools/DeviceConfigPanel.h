#pragma once

#include "IoStructEditors.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace tools {

class DefFeatureEditors;
class ToolContext;

// The board's layout and defaults: "Read PNP+DEF" reads the PNP descriptor and the DEF
// record, the editors are built to match, and the DEF and WDG images are written back.
class DeviceConfigPanel : public QObject {
    Q_OBJECT
public:
    // features: the feature panel's share of the DEF record, its settings and its PWM and
    // MAP rows.
    DeviceConfigPanel(ToolContext& context, QWidget* client, QWidget* defPage, QWidget* wdgPage,
                      DefFeatureEditors& features, QObject* parent);
    ~DeviceConfigPanel() override;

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
    QScrollArea* dioSB;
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
    QScrollArea* WDGdioSB;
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

    // The run-time editors of the DEF page and of the WDG page.
    std::unique_ptr<IoStructEditors> defEditors, wdgEditors;

private:
    // The image is logged as a hex dump before it is sent.
    void logImage(const std::vector<std::uint8_t>& image);

    ToolContext& context_;
    DefFeatureEditors& features_;
};

} // namespace tools
