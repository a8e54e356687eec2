// The result line: the outcome of a device call, flashed green or red for half a second.

#include "MainUnit.h"

#include "config/ResultLineText.h"

#include <QGroupBox>
#include <QLabel>

namespace shell {

namespace {
const QColor lime(0, 255, 0);
const QColor red(255, 0, 0);

void paintBackground(QLabel* label, const QColor& colour) {
    if (label->palette().color(QPalette::Window) == colour)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colour);
    label->setPalette(p);
}

void setText(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}
} // namespace

std::uint32_t TMainForm::ShowResult(std::uint32_t code) {
    pnpTimer->Tag = code;
    // The monitor reports every counter read, a thousand times a second: the line is
    // repainted only when its text or colour changes.
    if (code == 0) {
        setText(SuccLabel, QString());
        paintBackground(SuccLabel, lime);
    } else {
        setText(SuccLabel, QString::fromStdString(config::ResultLineText(code)));
        paintBackground(SuccLabel, red);
    }
    // Arming it again does not restart it: the colour goes 500 ms after the first arming.
    if (!RestoreTime->isActive())
        RestoreTime->start();
    return code;
}

void TMainForm::RestoreTimeTimer(QObject*) {
    RestoreTime->stop();
    paintBackground(SuccLabel, SuccLabel->parentWidget()->palette().color(QPalette::Window));
}

} // namespace shell
