#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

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

} // namespace tools
