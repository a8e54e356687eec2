/*
 * Feeds each monitor sample to a ring buffer and, while a recording runs, to a VCD writer over an
 * open file. A recording has two stages: startRecording opens the file, and the writer is made
 * only when the first sample arrives, because its shape comes from that sample. An open file is
 * what marks a recording as running, so the actions and the status label are derived from it. A
 * stop, a write failure and a sample of another shape all finish in endRecording, which drops the
 * writer and the file.
 */
#include "MonitorHistory.h"

#include "DebugLog.h"
#include "TimelineWindow.h"
#include "ToolContext.h"

#include "files/UserFiles.h"
#include "recording/VcdWriter.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

namespace tools {

namespace {

QString askForVcdFile(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, "Record to VCD", QString(),
                                        "Value Change Dump (*.vcd);;All files (*)");
}

} // namespace

QString WithVcdExtension(const QString& path) {
    // An empty path stays empty, so a cancelled dialog is still recognised by the caller. "run"
    // becomes "run.vcd", while "run.txt" is kept.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + ".vcd";
}

// menuOwners must hold at least one widget: the first becomes the parent of the dialog and the
// timeline. All owners share the same three actions, so enabling one changes every menu.
MonitorHistory::MonitorHistory(ToolContext& context, std::initializer_list<QWidget*> menuOwners,
                               QLabel* status, QObject* parent)
    : QObject(parent), context_(context), menuOwner_(*menuOwners.begin()), status_(status),
      chooseFile_(askForVcdFile) {
    setObjectName("MonitorHistory");
    showTimelineAction = new QAction("Show timeline", this);
    showTimelineAction->setObjectName("showTimelineAction");
    recordAction = new QAction("Record to VCD...", this);
    recordAction->setObjectName("recordVcdAction");
    stopRecordingAction = new QAction("Stop recording", this);
    stopRecordingAction->setObjectName("stopRecordingAction");
    for (QWidget* owner : menuOwners) {
        owner->setContextMenuPolicy(Qt::ActionsContextMenu);
        owner->addActions({showTimelineAction, recordAction, stopRecordingAction});
    }
    connect(showTimelineAction, &QAction::triggered, this, &MonitorHistory::showTimeline);
    connect(recordAction, &QAction::triggered, this, &MonitorHistory::startRecording);
    connect(stopRecordingAction, &QAction::triggered, this, &MonitorHistory::stopRecording);
    showRecordingState();
}

MonitorHistory::~MonitorHistory() {
    // The window goes before the ring it reads.
    delete timeline_;
    // Finishing writes through the file, so it comes before the close.
    if (writer_)
        writer_->finish(lastMicros_ + 1);
    if (file_)
        file_->close();
}

void MonitorHistory::keep(const config::MonitorSample& sample, const config::SampleLayout& layout,
                          std::uint8_t asked) {
    samples_.useLayout(layout);
    // Checked before the sample is written. When this ends the recording, the file is gone, so the
    // sample still enters the ring but not the dump.
    if (file_ && writer_ && !shape_.accepts(layout, asked))
        endRecording(layout == shape_.layout ? "the monitor reads a group it did not declare"
                                             : "the board's layout changed");
    ring_.write(sample);
    if (!file_)
        return;
    if (!writer_)
        startWriter({layout, asked});
    lastMicros_ = sample.micros;
    writer_->write(sample);
    if (writer_->failed())
        failRecording();
}

TimelineWindow* MonitorHistory::timeline() const {
    return timeline_;
}

void MonitorHistory::showTimeline() {
    // The pointer clears itself when the window is destroyed, and the next call then makes a new
    // one.
    if (!timeline_)
        timeline_ = new TimelineWindow(samples_, menuOwner_->window());
    timeline_->show();
    timeline_->raise();
    timeline_->activateWindow();
}

void MonitorHistory::startRecording() {
    if (file_)
        return;
    const QString path = WithVcdExtension(chooseFile_(menuOwner_->window()));
    if (path.isEmpty())
        return;
    // A file of another kind there is kept, as are the names another user could have planted.
    auto file = std::make_unique<files::OutputStream>(
        path.toStdString(), files::WriteOptions{.kind = files::FileKind::Vcd});
    try {
        file->open();
    } catch (const files::FileError& refused) {
        context_.showError(QString::fromStdString(refused.what()));
        return;
    }
    // Taken over only once it is open, so a refused file leaves no recording running.
    file_ = std::move(file);
    fileName_ = QFileInfo(path).fileName();
    showRecordingState();
}

void MonitorHistory::startWriter(const recording::RecordingShape& shape) {
    shape_ = shape;
    // The writer holds this bare pointer, so it must go before the file does.
    files::OutputStream* out = file_.get();
    writer_ = recording::MakeSink(
        recording::Format::Vcd, shape_, [out](std::string_view text) { return out->write(text); },
        {QDateTime::currentDateTime().toString(Qt::TextDate).toStdString()});
}

void MonitorHistory::stopRecording() {
    if (!file_)
        return;
    // Stopped before any sample came: still a dump a viewer opens, with nothing in it.
    if (!writer_)
        startWriter({samples_.layout(), 0});
    // The end time is one microsecond past the last sample: 5000 gives 5001.
    const bool written = writer_->finish(lastMicros_ + 1);
    writer_.reset();
    const bool closed = file_->close();
    if (written && closed)
        endRecording(QString());
    else
        failRecording();
}

void MonitorHistory::failRecording() {
    // Read first, because endRecording destroys the file that holds the message.
    const QString failure = QString::fromStdString(file_->error());
    endRecording(failure);
    context_.showError(failure);
}

void MonitorHistory::endRecording(const QString& why) {
    // After stopRecording the writer is already gone, so it is not finished twice; a failed one is
    // not finished at all.
    if (writer_ && !writer_->failed())
        writer_->finish(lastMicros_ + 1);
    if (file_)
        file_->close();
    writer_.reset();
    file_.reset();
    QString ended;
    if (!why.isEmpty()) {
        ended = "Recording to " + fileName_ + " ended: " + why;
        DebugLog& log = context_.debugLog();
        log.separate();
        log.append(ended);
    }
    showRecordingState(ended);
}

void MonitorHistory::showRecordingState(const QString& ended) {
    recordAction->setEnabled(!file_);
    stopRecordingAction->setEnabled(file_ != nullptr);
    // The ended text counts only when no file is open; with neither, the label is hidden.
    const QString text = file_ ? "Recording to " + fileName_ : ended;
    status_->setText(text);
    status_->setToolTip(text);
    status_->setVisible(!text.isEmpty());
}

} // namespace tools
