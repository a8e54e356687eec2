#include "MonitorHistory.h"

#include "RuntimeFields.h"
#include "TimelineWindow.h"
#include "ToolContext.h"

#include "config/MonitorText.h"
#include "config/OutputFile.h"
#include "config/VcdWriter.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QWidget>

#include <chrono>

namespace tools {

namespace {

std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString askForVcdFile(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, "Record to VCD", QString(),
                                        "Value Change Dump (*.vcd);;All files (*)");
}

} // namespace

MonitorHistory::MonitorHistory(ToolContext& context, std::initializer_list<QWidget*> menuOwners,
                               QObject* parent)
    : QObject(parent), context_(context), menuOwner_(*menuOwners.begin()),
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
    if (writer_) {
        writer_->finish(nowMicros());
        file_->close();
    }
}

config::MonitorSamples::Writer MonitorHistory::startSample(const config::MonitorSizes& sizes) {
    samples_.useLayout(config::SampleLayout::of(sizes));
    return samples_.add(nowMicros());
}

void MonitorHistory::keep(config::MonitorSamples::Writer& sample) {
    sample.keep();
    if (!writer_)
        return;
    writer_->writeNew(samples_);
    if (writer_->failed())
        endRecording(QString::fromStdString(file_->error()));
}

TimelineWindow* MonitorHistory::timeline() const {
    return timeline_;
}

void MonitorHistory::showTimeline() {
    if (!timeline_)
        timeline_ = new TimelineWindow(samples_, menuOwner_->window());
    timeline_->show();
    timeline_->raise();
    timeline_->activateWindow();
}

void MonitorHistory::startRecording() {
    if (writer_)
        return;
    const QString path = chooseFile_(menuOwner_->window());
    if (path.isEmpty())
        return;
    auto file = std::make_unique<config::OutputFile>();
    if (!file->open(path.toStdString())) {
        context_.showError(QString::fromStdString(file->error()));
        return;
    }
    if (samples_.capacity() == 0) {
        const RuntimeFields& fields = context_.fields();
        samples_.useLayout(config::SampleLayout::of(config::MonitorSizesFor(
            fields.PNPStruct.DIOBytes, fields.DIOByteCount, fields.CounterBlockCount)));
    }
    config::OutputFile* out = file.get();
    writer_ = std::make_unique<config::VcdWriter>(
        samples_.layout(), [out](std::string_view text) { return out->write(text); },
        QDateTime::currentDateTime().toString(Qt::TextDate).toStdString());
    file_ = std::move(file);
    writer_->writeNew(samples_); // from the next sample on
    showRecordingState();
}

void MonitorHistory::stopRecording() {
    if (!writer_)
        return;
    const bool written = writer_->finish(nowMicros());
    const bool closed = file_->close();
    endRecording(written && closed ? QString() : QString::fromStdString(file_->error()));
}

void MonitorHistory::endRecording(const QString& failure) {
    writer_.reset();
    file_.reset();
    showRecordingState();
    if (!failure.isEmpty())
        context_.showError(failure);
}

void MonitorHistory::showRecordingState() {
    recordAction->setEnabled(!writer_);
    stopRecordingAction->setEnabled(writer_ != nullptr);
}

} // namespace tools
