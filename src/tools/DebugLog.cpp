/*
 * Writes lines to a memo that serves as a log, and ties the transfer recorder to it: recent
 * transfers can be saved from the memo's context menu, and a failure of the trace stream is
 * reported as a log line. The log keeps no text of its own and reads the memo anew for each
 * question. The two QObject classes are children of the memo and go with it; the recorder has to
 * outlive them, as they hold references to it.
 */
#include "DebugLog.h"

#include "Memo.h"

#include "device/ResultCodes.h"
#include "device/trace/TransferRecorder.h"

#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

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

// Puts a blank line before a new block, but none at the top of an empty log or after a line that
// is already blank.
void DebugLog::separate() {
    if (count() > 0 && !lastLine().isEmpty())
        append(QString());
}

QString AskForTraceFile(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save transfer trace"),
                                        QStringLiteral("transfer-trace.pcap"),
                                        QStringLiteral("USB captures (*.pcap);;All files (*)"));
}

TraceSaving::TraceSaving(QPlainTextEdit* memo, const device::trace::TransferRecorder& recorder,
                         TraceFileChooser chooser)
    : QObject(memo), memo_(memo), log_(memo), recorder_(recorder), chooser_(std::move(chooser)) {
    setObjectName(QStringLiteral("traceSaving"));
    memo_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // The caller owns the menu that contextMenu returns. exec returns once the menu is closed,
        // so it can be deleted at the end of this block.
        const std::unique_ptr<QMenu> menu(contextMenu());
        menu->exec(memo_->viewport()->mapToGlobal(position));
    });
}

QMenu* TraceSaving::contextMenu() {
    QMenu* menu = memo_->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(QStringLiteral("Save transfer trace..."), this,
                    &TraceSaving::saveTransferTrace);
    return menu;
}

void TraceSaving::saveTransferTrace() {
    const QString path = chooser_(memo_->window());
    // An empty path, as the file dialog returns on cancel, ends the action without a log line.
    if (path.isEmpty())
        return;
    // The list is held in a local, so the count in the message is that of the transfers handed to
    // SaveCapture.
    const std::vector<device::trace::RecordedTransfer> transfers = recorder_.recent();
    const std::string problem =
        device::trace::SaveCapture(QFile::encodeName(path).toStdString(), transfers);
    log_.separate();
    if (problem.empty())
        log_.append(QStringLiteral("Transfer trace of %1 transfers saved to %2")
                        .arg(transfers.size())
                        .arg(path));
    else
        log_.append(QStringLiteral("Transfer trace not saved: %1")
                        .arg(QString::fromLocal8Bit(problem.c_str())));
}

TraceStreamWatch::TraceStreamWatch(QPlainTextEdit* memo, device::trace::TransferRecorder& recorder,
                                   ShowResult showResult)
    : QObject(memo), log_(memo), recorder_(recorder), showResult_(std::move(showResult)) {
    setObjectName(QStringLiteral("traceStreamWatch"));
    // The queued call runs tell later on this object's own thread, whichever thread the recorder
    // reports from, as widgets may only be touched on the GUI thread. The text is converted first
    // because the lambda needs a copy that lasts until then. Qt drops a call still queued when
    // this object is destroyed.
    recorder_.onStreamProblem([this](const std::string& problem) {
        const QString text = QString::fromLocal8Bit(problem.c_str());
        QMetaObject::invokeMethod(
            this, [this, text] { tell(text); }, Qt::QueuedConnection);
    });
}

TraceStreamWatch::~TraceStreamWatch() {
    // The recorder's callback captures this, so an empty one replaces it before the object is
    // gone.
    recorder_.onStreamProblem({});
}

void TraceStreamWatch::tell(const QString& problem) {
    log_.separate();
    log_.append(QStringLiteral("Transfer trace stopped: %1").arg(problem));
    showResult_(device::result::WriteFault);
}

} // namespace tools
