#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// Counts the paint events of every widget in the application, so that a measurement can tell
// whether, and how often, something was drawn.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
