#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace tools {

// A memo is a list of lines; CR, LF and CR LF each break a text into lines.
QStringList memoLines(const QPlainTextEdit* memo);
void setMemoText(QPlainTextEdit* memo, const QString& text);
void appendMemoLine(QPlainTextEdit* memo, const QString& line);
void clearMemo(QPlainTextEdit* memo);
// From now on the memo keeps only its last lineCount lines: older ones go as new ones come.
void keepLastMemoLines(QPlainTextEdit* memo, int lineCount);

} // namespace tools
