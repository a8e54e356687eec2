#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace shell {

// The application's hint: the hint of the control under the mouse pointer, else that of
// its nearest enclosing control with one, else empty. Hints are kept as status tips;
// hintChanged fires whenever the text under the pointer changes.
class HintRouter : public QObject {
    Q_OBJECT
public:
    explicit HintRouter(QWidget* window);

    QString hint() const { return hint_; }
    static QString hintOf(const QWidget* control);

    // Looks again at what is under the pointer.
    void update();

signals:
    void hintChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QString hint_;
};

} // namespace shell
