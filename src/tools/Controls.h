#pragma once

#include <QComboBox>
#include <QObject>
#include <QString>
#include <QValidator>

#include <functional>

namespace tools {

// Letters typed into an upper-case edit are shown and kept in upper case.
class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// Hands each typed character to a key handler before the edit takes it; the handler may
// put another character in its place.
class KeyPressHook : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QObject* sender, QChar& key)>;
    KeyPressHook(Handler handler, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
    bool resending_ = false;
};

// A pick-from-list combo box that a wheel turned over it on the way elsewhere leaves alone: it
// takes the wheel only while it has focus, and takes focus from a click or Tab only, never
// from the wheel. Otherwise the wheel goes on to the box that holds it, which scrolls.
class PickList : public QComboBox {
    Q_OBJECT
public:
    explicit PickList(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace tools
