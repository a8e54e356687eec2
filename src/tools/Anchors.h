#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace tools {

// The container edges a control keeps its distance to when the container is resized.
enum AnchorEdge : unsigned {
    akLeft = 1,
    akTop = 2,
    akRight = 4,
    akBottom = 8,
};

// Keeps anchored controls at their distances from their container's edges, measured when
// they are anchored: a control anchored left and right stretches, one anchored only to the
// bottom moves down. A control of fixed size is given its new size as its fixed one.
class Anchors : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void anchor(QWidget* control, unsigned edges);
    // The control covers its container's whole area, whatever the container's size.
    void fill(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        unsigned edges;
        bool fillsContainer;
        QRect designPlace;
        QSize designContainer;
    };
    void place(const Entry& entry) const;
    void watch(QWidget* container);

    std::vector<Entry> entries_;
    std::vector<QPointer<QWidget>> containers_;
};

} // namespace tools
