/*
 * Moves text into a memo with uniform line feeds and reads it back as one string per text block.
 */
#include "Memo.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace shell {

namespace {
QString withLineFeeds(QString text) {
    // CR LF goes first: the other way round, one break would become two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
} // namespace

QStringList memoLines(const QPlainTextEdit* memo) {
    QStringList lines;
    const QTextDocument* document = memo->document();
    // An empty document still holds one block, which would otherwise count as a line.
    if (document->isEmpty())
        return lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

void setMemoText(QPlainTextEdit* memo, const QString& text) {
    memo->setPlainText(withLineFeeds(text));
}

void appendMemoLine(QPlainTextEdit* memo, const QString& line) {
    memo->appendPlainText(withLineFeeds(line));
}

} // namespace shell
