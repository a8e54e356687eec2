#pragma once

#include <QObject>

#include <cstdint>
#include <span>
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
    // Dumps one table into the debug log, between empty lines. A length-prefixed table starts
    // with the number of bytes that follow it; fixedLength is used otherwise.
    void DumpEEPROMTable(std::uint16_t address, const std::string& name, std::uint32_t fixedLength,
                         bool lengthPrefixed);

    // An EEPROM read whose result goes to the result line; returns the result.
    std::uint32_t showEepromRead(std::uint16_t address, std::uint32_t& length,
                                 std::span<std::uint8_t> data);

    ToolContext& context_;
};

} // namespace tools
