#include "Memo.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace tools {

namespace {
QString withLineFeeds(QString text) {
    // CR LF pairs go first; replacing lone CRs first would turn each pair into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
// An empty document cannot tell no line from one empty line; the memo remembers the latter.
const char* const oneEmptyLine = "holdsOneEmptyLine";

bool holdsOneEmptyLine(const QPlainTextEdit* memo) {
    return memo->property(oneEmptyLine).toBool();
}
} // namespace

QStringList memoLines(const QPlainTextEdit* memo) {
    QStringList lines;
    const QTextDocument* document = memo->document();
    if (document->isEmpty())
        return holdsOneEmptyLine(memo) ? QStringList{QString()} : lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

void setMemoText(QPlainTextEdit* memo, const QString& text) {
    memo->setProperty(oneEmptyLine, false);
    memo->setPlainText(withLineFeeds(text));
}

void appendMemoLine(QPlainTextEdit* memo, const QString& line) {
    const QString text = withLineFeeds(line);
    if (memo->document()->isEmpty()) {
        if (holdsOneEmptyLine(memo)) {
            // The leading LF keeps the remembered empty line: adding "abc" gives the lines "" and
            // "abc". setMemoText also clears the property, as the document now holds both lines
            // itself.
            setMemoText(memo, QLatin1Char('\n') + text);
        } else if (text.isEmpty()) {
            memo->setProperty(oneEmptyLine, true);
        } else {
            memo->setPlainText(text);
        }
        return;
    }
    memo->appendPlainText(text);
}

void clearMemo(QPlainTextEdit* memo) {
    setMemoText(memo, QString());
}

void keepLastMemoLines(QPlainTextEdit* memo, int lineCount) {
    // The document drops its first blocks itself, without laying out the whole text again.
    memo->setMaximumBlockCount(lineCount);
}

} // namespace tools
