#include "HintRouter.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace shell {

HintRouter::HintRouter(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
}

QString HintRouter::hintOf(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        if (!w->statusTip().isEmpty())
            return w->statusTip();
        if (w->isWindow())
            break;
    }
    return {};
}

void HintRouter::update() {
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (under && window_ && under->window() != window_)
        under = nullptr;
    const QString now = hintOf(under);
    if (now != hint_) {
        hint_ = now;
        emit hintChanged();
    }
}

bool HintRouter::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Leave reach every control the pointer crosses, with or without mouse
    // tracking, also when the pointer moves from a control back onto its container.
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove:
        update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shell
