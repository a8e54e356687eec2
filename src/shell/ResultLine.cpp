// The result line: the outcome of a device call, flashed green or red for half a second.

#include "MainUnit.h"

#include "config/ResultLineText.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QWindow>

namespace shell {

namespace {
const QColor lime(0, 255, 0);
const QColor red(255, 0, 0);

// Off unless asked for, with QT_LOGGING_RULES="trevalon.resultline.debug=true": when the line
// was armed and reset, and the colour each paint of it showed. For faults that show on some
// displays only, where the log tells whether the reset ran and what reached the screen.
Q_LOGGING_CATEGORY(resultLineLog, "trevalon.resultline", QtWarningMsg)

QString backgroundOf(const QLabel* label) {
    return label->palette().color(QPalette::Window).name();
}

class PaintLog final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto* label = static_cast<const QLabel*>(watched);
            const QWindow* window = label->window()->windowHandle();
            qCDebug(resultLineLog).noquote()
                << "painted" << backgroundOf(label)
                << "window exposed:" << (window && window->isExposed());
        }
        return false;
    }
};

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
    lineShowsOtherFailure_ = code != 0;
    return showOnResultLine(code);
}

std::uint32_t TMainForm::ShowMonitorResult(std::uint32_t code) {
    if (code == 0 && lineShowsOtherFailure_) {
        // The detection is not asked for, as after any success; the line keeps the failure.
        pnpTimer->Tag = code;
        return code;
    }
    lineShowsOtherFailure_ = false;
    return showOnResultLine(code);
}

std::uint32_t TMainForm::showOnResultLine(std::uint32_t code) {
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
    const bool armed = !RestoreTime->isActive();
    if (armed)
        RestoreTime->start();
    qCDebug(resultLineLog).noquote()
        << "result" << code << "on" << backgroundOf(SuccLabel)
        << (armed ? QStringLiteral("reset armed")
                  : QStringLiteral("reset due in %1 ms").arg(RestoreTime->remainingTime()));
    return code;
}

void TMainForm::RestoreTimeTimer(QObject*) {
    RestoreTime->stop();
    const QString was = backgroundOf(SuccLabel);
    paintBackground(SuccLabel, SuccLabel->parentWidget()->palette().color(QPalette::Window));
    qCDebug(resultLineLog).noquote() << "reset from" << was << "to" << backgroundOf(SuccLabel);
}

void TMainForm::logResultLinePaints() {
    SuccLabel->installEventFilter(new PaintLog(SuccLabel));
}

} // namespace shell
