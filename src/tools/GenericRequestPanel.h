#pragma once

#include "SettingsLocation.h"
#include "SettingsStore.h"

#include "config/GenericToolSettings.h"
#include "config/RequestPresets.h"

#include <QObject>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tools {

class Anchors;
class ToolContext;

// The generic vendor request tool: any request by hand, the presets that stage requests in
// it, and its saved settings. WriteButton or ReadButton, whichever was clicked last, is the
// window's default button, which Enter presses.
class GenericRequestPanel : public QObject {
    Q_OBJECT
public:
    GenericRequestPanel(ToolContext& context, QWidget* client, SettingsLocation settings,
                        QObject* parent);

    // The last step of the window's creation.
    void LoadSettings();
    // At program end: the autosave.
    void FormDestroy(QObject* Sender);

public slots:
    void WriteDataEditChange(QObject* Sender);
    void WriteButtonClick(QObject* Sender);
    void ReadButtonClick(QObject* Sender);
    void SaveButtonClick(QObject* Sender);

    // Request presets.
    void dioVRClick(QObject* Sender);
    void DIOConfigVRClick(QObject* Sender);
    void WatchdogVRClick(QObject* Sender);
    void WatchdogEEPROMVRClick(QObject* Sender);

public:
    QGroupBox* GroupBox1;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLineEdit* ReqEdit;
    QLineEdit* ValueEdit;
    QLineEdit* IndexEdit;
    QLineEdit* WriteDataEdit;
    QLabel* WriteLenLabel;
    QPushButton* WriteButton;
    QLineEdit* ReadDataEdit;
    QLineEdit* ReadLenEdit;
    QPushButton* ReadButton;
    QPushButton* SaveButton;
    QCheckBox* AutosaveCheck;

    QPushButton* dioVR;
    QPushButton* DIOConfigVR;
    QPushButton* WatchdogVR;
    QPushButton* WatchdogEEPROMVR;

private:
    void createControls(QWidget* client);
    void wireEvents();

    void giveDefaultMark(QPushButton* button);
    config::DefaultButton defaultButton() const;
    config::GenericToolFields fieldsToSave() const;
    void applyLoaded(const config::LoadedSettings& loaded);
    void stage(const config::StagedRequest& staged);

    ToolContext& context_;
    SettingsStore store_;
    Anchors* anchors_;
};

} // namespace tools
