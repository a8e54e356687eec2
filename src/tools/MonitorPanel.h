#pragma once

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QTimer;
class QWidget;

namespace tools {

class Anchors;
class MonitorHistory;
class PacedLabel;
class ToolContext;

// The live monitor: the digital I/O (raw, latched, debounced) and every counter, read on
// each tick of the window's 1 ms timer while it is enabled. While neither monitor is enabled
// the timer that ticks it is paused, and checking either "Enabled" box starts it again, so
// that an idle window does not wake a thousand times a second for nothing.
class MonitorPanel : public QObject {
    Q_OBJECT
public:
    MonitorPanel(ToolContext& context, QWidget* client, QObject* parent);
    ~MonitorPanel() override;

public slots:
    // Sender: the timer that ticks the monitor. A tick with neither monitor enabled pauses it.
    void daqTimerTimer(QObject* Sender);
    void dioCBClick(QObject* Sender);

public:
    QGroupBox* dioBox;
    QCheckBox* dioCB;
    QCheckBox* ltchCB;
    QCheckBox* debCB;
    QLabel* dioLabel;
    QGroupBox* ctrBox;
    QCheckBox* ctrCB;
    QLabel* ctrLabel;
    // Shown while a recording runs, with the file's name, and after one ended on its own; the
    // window keeps it at the right of its status bar.
    QLabel* recordingLabel;
    // Every tick's values over time, the timeline and the recording (the boxes' context menu).
    MonitorHistory* history;

private:
    void resumeTicks(bool checked);

    ToolContext& context_;
    Anchors* anchors_;
    QPointer<QTimer> ticker_;
    // The labels' texts change on every tick; they are painted at the screen's rate.
    PacedLabel* dioCaption_;
    PacedLabel* ctrCaption_;
    struct Reading; // the board's reading and the labels' texts, whose buffers serve every tick
    std::unique_ptr<Reading> reading_;
};

} // namespace tools
