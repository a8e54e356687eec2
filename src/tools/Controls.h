#pragma once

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

} // namespace tools
