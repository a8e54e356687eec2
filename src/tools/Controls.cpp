/*
 * Adjusts how Qt's input widgets take keys and the wheel: text is put in upper case by a
 * validator, a typed character can be replaced by a handler, and a combo box without focus passes
 * the wheel on.
 */
#include "Controls.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWheelEvent>

namespace tools {

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
    input = input.toUpper();
    return Acceptable;
}

KeyPressHook::KeyPressHook(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

bool KeyPressHook::eventFilter(QObject* watched, QEvent* event) {
    if (resending_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Arrow and function keys carry no text and pass untouched, while Backspace and Enter carry
    // one control character and do reach the handler.
    if (keyEvent->text().size() != 1)
        return QObject::eventFilter(watched, event);
    const QChar typed = keyEvent->text().at(0);
    QChar key = typed;
    handler_(watched, key);
    if (key == typed)
        return QObject::eventFilter(watched, event);
    QKeyEvent replaced(QEvent::KeyPress, keyEvent->key(), keyEvent->modifiers(), QString(key),
                       keyEvent->isAutoRepeat(), keyEvent->count());
    // sendEvent comes back through this filter; the flag lets the replacement pass, so the handler
    // is not asked again about its own character.
    resending_ = true;
    QCoreApplication::sendEvent(watched, &replaced);
    resending_ = false;
    return true;
}

PickList::PickList(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void PickList::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore(); // so that the application hands it on to the containers
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace tools
