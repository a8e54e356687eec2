/*
 * Declares a controller, not a widget: it derives from QObject and is handed the client widget its
 * controls are for. The slots hold the commands and take the signalling object as a plain
 * QObject*, and the public pointers give other code direct access to the controls. The forward
 * declarations are enough because only pointers and references to those types appear here.
 */
#pragma once

#include <QObject>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace tools {

class Anchors;
class ToolContext;

// The feature configuration commands: PWM and MAP tables, LATCH and DEB settings, the global
// tick, and committing the setup to EEPROM or restoring the factory defaults.
class FeaturePanel : public QObject {
    Q_OBJECT
public:
    FeaturePanel(ToolContext& context, QWidget* client, QObject* parent);

public slots:
    void SetDefaultsClick(QObject* Sender);
    void RestoreDefaultsClick(QObject* Sender);
    void latchBtnClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void pwmSetCountButtonClick(QObject* Sender);
    void pwmConfigButtonCick(QObject* Sender);
    void mapSetCountButtonClick(QObject* Sender);
    void mapConfigButtonClick(QObject* Sender);

public:
    // None of these control pointers has an initialiser, so each one is indeterminate until it is
    // assigned; nothing may read them before that.
    QPushButton* SetDefaults;
    QPushButton* RestoreDefaults;

    QGroupBox* GlobalTickPanel;
    QLabel* Label17;
    QLineEdit* globalTickEdit;
    QPushButton* Button2;

    QGroupBox* DEBPanel;
    QLabel* Label15;
    QLineEdit* debTickEdit;
    QLabel* Label16;
    QLineEdit* debTimeEdit;
    QPushButton* Button1;

    QGroupBox* LATCHPanel;
    QLabel* Label14;
    QLineEdit* latchEdit;
    QPushButton* latchBtn;

    QGroupBox* pwmPanel;
    QLabel* Label20;
    QLineEdit* pwmTickEdit;
    QLabel* Label18;
    QLabel* Label19;
    QLabel* Label21;
    QScrollArea* pwmSB;
    QPushButton* pwmSetCountButton;
    QLabel* Label22;
    QLineEdit* pwmCountEdit;
    QPushButton* pwmConfigButton;
    QPlainTextEdit* pwmDebugMemo;

    QGroupBox* mapPanel;
    QLabel* Label27;
    QLineEdit* mapTickEdit;
    QLabel* Label23;
    QLabel* Label24;
    QLabel* Label25;
    QScrollArea* mapSB;
    QPushButton* mapSetCountButton;
    QLabel* Label26;
    QLineEdit* mapCountEdit;
    QPushButton* mapConfigButton;
    QPlainTextEdit* mapDebugMemo;

private:
    void createControls(QWidget* client);
    void wireEvents();

    // A reference is bound once, at construction, and cannot be changed later, so the context must
    // outlive the panel.
    ToolContext& context_;
    Anchors* anchors_;
};

} // namespace tools
