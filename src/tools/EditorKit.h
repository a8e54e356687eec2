#pragma once

#include <QLineEdit>
#include <QScrollArea>
#include <QString>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Small helpers shared by the run-time editors.
namespace tools {

// Sets a text only where it differs: an edit that is given its own text again still
// repaints, which a re-read of an unchanged board would do for every editor.
inline void showText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}
inline void showText(QLineEdit* edit, const std::string& text) {
    showText(edit, QString::fromStdString(text));
}

inline std::string textOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// A scroll box's content grows with what it holds, so that it scrolls; an empty one takes
// no room at all.
inline void fitContent(QScrollArea* box, int width, int height) {
    const QSize size(height > 0 ? width : 0, height);
    if (box->widget()->size() != size)
        box->widget()->resize(size);
}

// Puts editors into the window's Tab order one after the other, starting after the first
// one given: a new editor would otherwise come last in the window, after editors made
// before it that follow it in the design.
class TabChain {
public:
    explicit TabChain(QWidget* after = nullptr) : last_(after) {}
    void add(QWidget* next) {
        if (last_) {
            // Qt leaves out of setTabOrder a widget that takes no focus, as a scroll box that
            // the chain starts after.
            const Qt::FocusPolicy kept = last_->focusPolicy();
            if (kept == Qt::NoFocus)
                last_->setFocusPolicy(Qt::TabFocus);
            QWidget::setTabOrder(last_, next);
            last_->setFocusPolicy(kept);
        }
        last_ = next;
    }
    QWidget* last() const { return last_; }

private:
    QWidget* last_;
};

// Holds the drawing of the scroll boxes whose editors are rebuilt, and gives it back however
// the rebuild ends; each box's content is drawn once, afterwards, as one area. Only the
// contents are held: giving a widget its drawing back repaints everything it holds.
class RedrawFreeze {
public:
    explicit RedrawFreeze(std::initializer_list<QScrollArea*> boxes);
    ~RedrawFreeze();
    RedrawFreeze(const RedrawFreeze&) = delete;
    RedrawFreeze& operator=(const RedrawFreeze&) = delete;

private:
    std::vector<std::pair<QWidget*, bool>> held_;
};

} // namespace tools
