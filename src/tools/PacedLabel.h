#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QLabel;
class QTimer;

namespace tools {

// Sets the text of a label that changes up to a thousand times a second: the label's text()
// is current after every change, but the label repaints at most once a frame, as no screen
// shows more. A change after a quiet frame is painted at once; changes within a frame of a
// repaint are held back, and the newest of them is painted once the frame is over: at the
// next setText, or a frame later when none comes, so the screen never keeps an old text.
class PacedLabel : public QObject {
    Q_OBJECT
public:
    explicit PacedLabel(QLabel* label);

    QString text() const;
    void setText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool withinFrame() const;
    // The newest text is painted at the event loop's next pass.
    void release();

    QLabel* label_;
    // For the text held back when no further setText comes.
    QTimer* lastChance_;
    QElapsedTimer sinceRepaintAsked_;
    int frameInterval_ = 17;
    // A repaint was asked for and has not been painted yet: changes until then join it.
    bool repaintAsked_ = false;
    // The text changed after the last repaint; the label's updates are off until released.
    bool heldBack_ = false;
};

} // namespace tools
