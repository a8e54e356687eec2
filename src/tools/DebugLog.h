#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QMenu;
class QPlainTextEdit;
class QWidget;

namespace device::trace {
class TransferRecorder;
}

namespace tools {

// The debug log: the memo "ListData" seen as a list of lines.
class DebugLog {
public:
    explicit DebugLog(QPlainTextEdit* memo);

    int count() const;
    QString lastLine() const;
    QStringList lines() const;
    // CR, LF and CR LF each end a line: a text with breaks adds one line per piece, and a
    // trailing break leaves one empty line.
    void append(const QString& text);
    void clear();
    // Before a tool appends a block: an empty line, unless the log is empty or already ends
    // with an empty line.
    void separate();

private:
    QPlainTextEdit* memo_;
};

// Asks the engineer where to save a transfer trace; empty when the engineer cancels.
using TraceFileChooser = std::function<QString(QWidget* parent)>;
QString AskForTraceFile(QWidget* parent);

// "Save transfer trace..." at the end of the debug log's context menu: saves the recorder's most
// recent transfers into a capture file the engineer picks, and says in the log what came of it.
class TraceSaving : public QObject {
    Q_OBJECT
public:
    TraceSaving(QPlainTextEdit* memo, const device::trace::TransferRecorder& recorder,
                TraceFileChooser chooser = AskForTraceFile);

    // The memo's own context menu with the save entry; the caller owns it.
    QMenu* contextMenu();

public slots:
    void saveTransferTrace();

private:
    QPlainTextEdit* memo_;
    DebugLog log_;
    const device::trace::TransferRecorder& recorder_;
    TraceFileChooser chooser_;
};

// Tells in the debug log and on the result line, at once, that the streamed trace stopped because
// its file could no longer be written. Made and used on the window's thread; the recorder may
// find the problem on any thread.
class TraceStreamWatch : public QObject {
    Q_OBJECT
public:
    using ShowResult = std::function<void(std::uint32_t code)>;
    TraceStreamWatch(QPlainTextEdit* memo, device::trace::TransferRecorder& recorder,
                     ShowResult showResult);
    ~TraceStreamWatch() override;

private:
    void tell(const QString& problem);

    DebugLog log_;
    device::trace::TransferRecorder& recorder_;
    ShowResult showResult_;
};

} // namespace tools
