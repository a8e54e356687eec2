#pragma once

#include <QObject>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace tools {

class ToolContext;

// The board's layout and defaults: "Read PNP+DEF" reads the PNP descriptor and the DEF
// record, the editors are built to match, and the DEF and WDG images are written back.
class DeviceConfigPanel : public QObject {
    Q_OBJECT
public:
    // The PWM and MAP rows go into scroll boxes of the feature panel.
    DeviceConfigPanel(ToolContext& context, QWidget* client, QWidget* defPage, QWidget* wdgPage,
                      QScrollArea* pwmRowsBox, QScrollArea* mapRowsBox, QObject* parent);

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
    ToolContext& context_;
    QScrollArea* pwmRowsBox_;
    QScrollArea* mapRowsBox_;
};

} // namespace tools
