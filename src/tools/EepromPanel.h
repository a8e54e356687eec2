#pragma once

#include <QObject>

#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tools {

class ToolContext;

// The EEPROM tools: single bytes read and written, the USER and DEF tables dumped into the
// debug log, and the log's clear button.
class EepromPanel : public QObject {
    Q_OBJECT
public:
    EepromPanel(ToolContext& context, QWidget* client, QWidget* debugPage, QObject* parent);

public slots:
    void ReadDEFRawClick(QObject* Sender);
    void ReadUSRClick(QObject* Sender);
    void readBtnClick(QObject* Sender);
    void writeBtnClick(QObject* Sender);
    void ListClearClick(QObject* Sender);

public:
    QPushButton* ReadDEFRaw;
    QPushButton* ReadUSR;
    QGroupBox* GroupBox2;
    QLabel* Label1;
    QLineEdit* addrEdit;
    QPushButton* readBtn;
    QLabel* Label2;
    QLineEdit* dataEdit;
    QPushButton* writeBtn;
    QPushButton* ListClear;

private:
    // Dumps the USER table, or the length-prefixed DEF table, into the debug log, between
    // empty lines.
    void DumpEEPROMTable(const std::string& name, bool lengthPrefixed);

    ToolContext& context_;
};

} // namespace tools
