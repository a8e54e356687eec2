#pragma once

#include "config/MonitorSamples.h"
#include "recording/SampleSink.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QLabel;
class QWidget;

namespace files {
class OutputStream;
} // namespace files

namespace tools {

class TimelineWindow;
class ToolContext;

// What the live monitor read, kept over time: the ring of samples, the timeline window that
// shows it and the VCD recording that writes it to a file, all fed the same samples through
// one sink interface. Reached from the context menu of the monitor's group boxes: "Show
// timeline", "Record to VCD...", "Stop recording".
class MonitorHistory : public QObject {
    Q_OBJECT
public:
    // status: where the window says that a recording runs, or why it ended.
    MonitorHistory(ToolContext& context, std::initializer_list<QWidget*> menuOwners, QLabel* status,
                   QObject* parent);
    ~MonitorHistory() override;

    // A tick's sample of this layout, asked for these groups (a mask of config::groupBit): the
    // timeline sees it at its next frame, the recording writes it now. A sample that the
    // recording's header cannot hold ends the recording, which keeps what it wrote.
    void keep(const config::MonitorSample& sample, const config::SampleLayout& layout,
              std::uint8_t asked);

    const config::MonitorSamples& samples() const { return samples_; }
    TimelineWindow* timeline() const;
    bool isRecording() const { return file_ != nullptr; }

    // Asks for the file to record to; empty when the engineer cancels. Tests replace it.
    using FileChooser = std::function<QString(QWidget* parent)>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    QAction* showTimelineAction;
    QAction* recordAction;
    QAction* stopRecordingAction;

public slots:
    void showTimeline();
    void startRecording();
    void stopRecording();

private:
    void startWriter(const recording::RecordingShape& shape);
    // why: empty when the engineer stopped it.
    void endRecording(const QString& why);
    // The file could not be written: said in the log and in the standard error box.
    void failRecording();
    void showRecordingState(const QString& ended = {});

    ToolContext& context_;
    QWidget* menuOwner_;
    QLabel* status_;
    config::MonitorSamples samples_;
    recording::RingSink ring_{samples_};
    QPointer<TimelineWindow> timeline_;
    FileChooser chooseFile_;
    QString fileName_;
    std::unique_ptr<files::OutputStream> file_;
    // Made at the first sample after the start, for that sample's layout and groups.
    std::unique_ptr<recording::SampleSink> writer_;
    recording::RecordingShape shape_;
    std::int64_t lastMicros_ = 0;
};

// The name the dialog gave, with ".vcd" added when it has no extension.
QString WithVcdExtension(const QString& path);

} // namespace tools
