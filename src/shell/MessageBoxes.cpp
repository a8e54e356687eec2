#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace shell {

void DialogMessageBoxes::warning(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.setObjectName("warningBox");
    box.exec();
}

void DialogMessageBoxes::error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.setObjectName("errorBox");
    box.exec();
}

} // namespace shell
