#include "MessageBoxes.h"

#include <QMessageBox>

namespace shell {

namespace {
// The standard error box names the program. Not the application's display name: the platform
// would append that to every window title.
const QString programTitle = QStringLiteral("USB Trevalon ETest");
} // namespace

void DialogMessageBoxes::warning(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.setObjectName("warningBox");
    box.exec();
}

void DialogMessageBoxes::error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, programTitle, text, QMessageBox::Ok);
    box.setObjectName("errorBox");
    box.exec();
}

} // namespace shell
