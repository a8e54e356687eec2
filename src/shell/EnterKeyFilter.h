#pragma once

#include <QObject>

namespace shell {

// Enter in the window, where the control with the focus leaves it unused: it presses the
// button that has the focus, or else the window's default button, when there is one.
class EnterKeyFilter : public QObject {
    Q_OBJECT
public:
    // Watches the window's key presses.
    explicit EnterKeyFilter(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

} // namespace shell
