#pragma once

#include <QString>

namespace shell {

// The window's two message boxes, behind an interface so that tests can see them
// without a modal loop.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A modal warning without owner window, with an OK button.
    virtual void warning(const QString& caption, const QString& text) = 0;
    // The application's standard box for an error that ends a handler.
    virtual void error(const QString& text) = 0;
};

// The real boxes: modal, so they return only when the engineer closes them.
class DialogMessageBoxes final : public MessageBoxes {
public:
    void warning(const QString& caption, const QString& text) override;
    void error(const QString& text) override;
};

} // namespace shell
