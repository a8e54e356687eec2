/*
 * Presents a memo as a log of lines, without a copy of its own: each query reads the memo again.
 */
#include "DebugLog.h"

#include "Memo.h"

#include <QPlainTextEdit>

namespace tools {

DebugLog::DebugLog(QPlainTextEdit* memo) : memo_(memo) {}

QStringList DebugLog::lines() const {
    return memoLines(memo_);
}

int DebugLog::count() const {
    return static_cast<int>(lines().size());
}

QString DebugLog::lastLine() const {
    const QStringList all = lines();
    return all.isEmpty() ? QString() : all.back();
}

void DebugLog::append(const QString& text) {
    appendMemoLine(memo_, text);
}

void DebugLog::clear() {
    clearMemo(memo_);
}

// Repeated calls add nothing more, because the first one leaves an empty last line.
void DebugLog::separate() {
    if (count() > 0 && !lastLine().isEmpty())
        append(QString());
}

} // namespace tools
