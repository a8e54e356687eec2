#pragma once

#include <QObject>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tools {

class Anchors;
class ToolContext;

// The counter tools: an output frequency per counter block, and a counter's mode and load.
class CounterPanel : public QObject {
    Q_OBJECT
public:
    // The panel keeps a reference to context, which must therefore outlive it.
    CounterPanel(ToolContext& context, QWidget* client, QObject* parent);

    // The detection found a compatible board: the tools become usable, and with counter
    // blocks on the board their text turns from grey to the window's colour.
    void compatibleBoardFound(bool hasCounterBlocks);

public slots:
    void StartOutputFrequencyClick(QObject* Sender);
    void ctrModeLostClick(QObject* Sender);
    void ctrModeOnlyClick(QObject* Sender);

public:
    // These pointers are set in the constructor and do not own their widgets; the Qt parents do.
    QGroupBox* ctrPanel;
    QPushButton* StartOutputFrequency;
    QLabel* Label8;
    QLineEdit* freqEdit;
    QLabel* Label9;
    QLineEdit* actualFreqEdit;
    QPushButton* ctrModeLost;
    QPushButton* ctrModeOnly;
    QLabel* Label10;
    QLineEdit* ctrBlockEdit;
    QLabel* Label11;
    QLineEdit* ctrEdit;
    QLabel* Label12;
    QLineEdit* ctrModeEdit;
    QLabel* Label13;
    QLineEdit* ctrLoadEdit;

private:
    ToolContext& context_;
    Anchors* anchors_;
};

} // namespace tools
