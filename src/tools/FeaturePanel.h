#pragma once

#include "BitRowTable.h"
#include "DefFeatureEditors.h"

#include <QObject>

#include <cstdint>
#include <initializer_list>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace device {
class DeviceLibrary;
}

namespace config {
struct FeatureCommand;
}

namespace tools {

class Anchors;
class ToolContext;

// The feature configuration commands: PWM and MAP tables, LATCH and DEB settings, the global
// tick, and committing the setup to EEPROM or restoring the factory defaults. It holds the
// PWM and MAP rows, which the configuration panel builds and fills.
class FeaturePanel : public QObject, public DefFeatureEditors {
    Q_OBJECT
public:
    FeaturePanel(ToolContext& context, QWidget* client, QObject* parent);
    ~FeaturePanel() override;

    bool resizeRows(std::size_t pwmChannels, std::size_t mapOperations) override;
    void addRowsToTabChain() const override;
    void showSettings(const config::DefEditorTexts& texts) override;
    void readSettings(config::DefEditorTexts& texts) const override;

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

    // The rows of the PWM channels (in pwmSB) and of the MAP operations (in mapSB).
    std::unique_ptr<BitRowTable> pwmTable, mapTable;

private:
    void createControls(QWidget* client);
    void wireEvents();
    device::DeviceLibrary& library();
    // A command of the feature table with its edits' texts, one per field.
    void sendFeature(const config::FeatureCommand& command,
                     std::initializer_list<const QLineEdit*> edits);

    // A reference is bound once, at construction, and cannot be changed later, so the context must
    // outlive the panel.
    ToolContext& context_;
    Anchors* anchors_;
};

} // namespace tools
