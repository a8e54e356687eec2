#pragma once

#include <QObject>

class QCheckBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace tools {

class Anchors;
class ToolContext;

// The live monitor: the digital I/O (raw, latched, debounced) and every counter, read on
// each tick of the window's 1 ms timer while it is enabled.
class MonitorPanel : public QObject {
    Q_OBJECT
public:
    MonitorPanel(ToolContext& context, QWidget* client, QObject* parent);

public slots:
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

private:
    ToolContext& context_;
    Anchors* anchors_;
};

} // namespace tools
