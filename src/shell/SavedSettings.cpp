// The generic tool's saved settings. Loading and saving come with the settings store.

#include "MainUnit.h"

namespace shell {

void TMainForm::LoadSettings() {}
void TMainForm::SaveButtonClick(QObject*) {}
void TMainForm::FormDestroy(QObject*) {}

} // namespace shell
