/*
 * Moves and sizes child widgets when their parent is resized, by filtering the parent's events. A
 * control's geometry is recorded together with its parent's size, and each resize computes the new
 * place from that record and not from the current place, so a size clamped at 0 recovers when the
 * container grows again. Controls are held by QPointer, so a deleted one is skipped.
 */
#include "Anchors.h"

#include <QEvent>

#include <algorithm>

namespace tools {

// The control needs its parent and its design geometry before this call, since both are recorded
// here.
void Anchors::anchor(QWidget* control, unsigned edges) {
    QWidget* container = control->parentWidget();
    entries_.push_back({control, edges, false, control->geometry(), container->size()});
    watch(container);
}

void Anchors::fill(QWidget* control) {
    QWidget* container = control->parentWidget();
    entries_.push_back({control, 0, true, control->geometry(), container->size()});
    watch(container);
    place(entries_.back());
}

void Anchors::watch(QWidget* container) {
    if (std::find(containers_.begin(), containers_.end(), container) != containers_.end())
        return;
    containers_.push_back(container);
    container->installEventFilter(this);
}

namespace {

// A control of fixed size keeps one, at its new size.
void moveTo(QWidget* control, const QRect& place) {
    // Qt holds setGeometry to the minimum and maximum size, so the fixed size has to change first.
    if (control->minimumSize() == control->maximumSize())
        control->setFixedSize(place.size());
    control->setGeometry(place);
}

} // namespace

void Anchors::place(const Entry& entry) const {
    QWidget* control = entry.control;
    if (!control)
        return;
    const QSize now = control->parentWidget()->size();
    if (entry.fillsContainer) {
        moveTo(control, QRect(QPoint(0, 0), now));
        return;
    }
    QRect r = entry.designPlace;
    const int dx = now.width() - entry.designContainer.width();
    const int dy = now.height() - entry.designContainer.height();
    // For a container 400 wide at design and 500 now, dx is 100: a control at left 10 and 50 wide
    // becomes 150 wide when anchored left and right, and moves to left 110 when anchored right
    // only.
    if (entry.edges & akRight) {
        if (entry.edges & akLeft)
            r.setWidth(std::max(0, r.width() + dx));
        else
            r.moveLeft(r.left() + dx);
    }
    if (entry.edges & akBottom) {
        if (entry.edges & akTop)
            r.setHeight(std::max(0, r.height() + dy));
        else
            r.moveTop(r.top() + dy);
    }
    moveTo(control, r);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        for (const Entry& entry : entries_) {
            if (entry.control && entry.control->parentWidget() == watched)
                place(entry);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tools
