/*
 * Turns an Enter key press that reaches the window into a click on a button. The filter installs
 * itself on the window and is its child, so it goes when the window goes.
 */
#include "EnterKeyFilter.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace shell {

EnterKeyFilter::EnterKeyFilter(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

bool EnterKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that one is masked out; with Shift, Ctrl or
    // Alt the key passes on.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    QPushButton* pressed = qobject_cast<QPushButton*>(window_->focusWidget());
    if (!pressed) {
        for (QPushButton* button : window_->findChildren<QPushButton*>())
            if (button->isDefault()) {
                pressed = button;
                break;
            }
    }
    // A disabled button with the focus does not fall back to the default button.
    if (!pressed || !pressed->isEnabled())
        return QObject::eventFilter(watched, event);
    pressed->click();
    return true;
}

} // namespace shell
