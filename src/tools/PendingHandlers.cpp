// Handlers of the tool panels that do nothing yet. Each panel's handlers move to a file of
// their own under tools/ as the panel is built.

#include "shell/MainUnit.h"

namespace shell {

void TMainForm::EditKeyPress(QObject*, QChar&) {}
void TMainForm::WriteDataEditChange(QObject*) {}
void TMainForm::WriteButtonClick(QObject*) {}
void TMainForm::ReadButtonClick(QObject*) {}

void TMainForm::ReadPNPClick(QObject*) {}
void TMainForm::defButtonClick(QObject*) {}
void TMainForm::wdgButtonClick(QObject*) {}

void TMainForm::ReadDEFRawClick(QObject*) {}
void TMainForm::ReadUSRClick(QObject*) {}
void TMainForm::readBtnClick(QObject*) {}
void TMainForm::writeBtnClick(QObject*) {}
void TMainForm::ListClearClick(QObject*) {}

void TMainForm::SetDefaultsClick(QObject*) {}
void TMainForm::RestoreDefaultsClick(QObject*) {}
void TMainForm::latchBtnClick(QObject*) {}
void TMainForm::Button1Click(QObject*) {}
void TMainForm::Button2Click(QObject*) {}
void TMainForm::pwmSetCountButtonClick(QObject*) {}
void TMainForm::pwmConfigButtonCick(QObject*) {}
void TMainForm::mapSetCountButtonClick(QObject*) {}
void TMainForm::mapConfigButtonClick(QObject*) {}

void TMainForm::dioVRClick(QObject*) {}
void TMainForm::DIOConfigVRClick(QObject*) {}
void TMainForm::WatchdogVRClick(QObject*) {}
void TMainForm::WatchdogEEPROMVRClick(QObject*) {}

void TMainForm::daqTimerTimer(QObject*) {}
void TMainForm::dioCBClick(QObject*) {}

void TMainForm::StartOutputFrequencyClick(QObject*) {}
void TMainForm::ctrModeLostClick(QObject*) {}
void TMainForm::ctrModeOnlyClick(QObject*) {}

} // namespace shell
