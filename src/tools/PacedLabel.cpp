#include "PacedLabel.h"

#include "FrameRate.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace tools {

PacedLabel::PacedLabel(QLabel* label)
    : QObject(label), label_(label), lastChance_(new QTimer(this)) {
    lastChance_->setSingleShot(true);
    connect(lastChance_, &QTimer::timeout, this, &PacedLabel::release);
    label_->installEventFilter(this);
}

QString PacedLabel::text() const {
    return label_->text();
}

void PacedLabel::setText(const QString& text) {
    if (label_->text() == text) {
        if (heldBack_ && !withinFrame())
            release();
        return;
    }
    if (repaintAsked_ || !withinFrame()) {
        label_->setText(text);
        release();
        return;
    }
    if (!heldBack_) {
        heldBack_ = true;
        // Disabled updates make the label's own update() do nothing: until it is released,
        // the screen keeps the label as last painted.
        label_->setUpdatesEnabled(false);
        // Normally the setText after the frame's end releases it first.
        frameInterval_ = FrameInterval(label_);
        lastChance_->start(frameInterval_);
    }
    label_->setText(text);
}

bool PacedLabel::withinFrame() const {
    return sinceRepaintAsked_.isValid() && sinceRepaintAsked_.elapsed() < frameInterval_;
}

void PacedLabel::release() {
    if (heldBack_) {
        heldBack_ = false;
        lastChance_->stop();
        label_->setUpdatesEnabled(true); // asks for the repaint
    }
    if (!repaintAsked_) {
        repaintAsked_ = true;
        sinceRepaintAsked_.start();
    }
}

bool PacedLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::Paint)
        repaintAsked_ = false;
    return QObject::eventFilter(watched, event);
}

} // namespace tools
