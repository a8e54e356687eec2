#pragma once

#include "config/MonitorSamples.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QWidget;

namespace config {
class OutputFile;
class VcdWriter;
struct MonitorSizes;
} // namespace config

namespace tools {

class TimelineWindow;
class ToolContext;

// What the live monitor read, kept over time: the ring of samples, the timeline window that
// shows it and the VCD recording that writes it to a file. Reached from the context menu of
// the monitor's group boxes: "Show timeline", "Record to VCD...", "Stop recording".
class MonitorHistory : public QObject {
    Q_OBJECT
public:
    MonitorHistory(ToolContext& context, std::initializer_list<QWidget*> menuOwners,
                   QObject* parent);
    ~MonitorHistory() override;

    // A tick's sample, filled as its reads arrive, then kept: the timeline sees it at its
    // next frame, the recording writes it now.
    config::MonitorSamples::Writer startSample(const config::MonitorSizes& sizes);
    void keep(config::MonitorSamples::Writer& sample);

    const config::MonitorSamples& samples() const { return samples_; }
    TimelineWindow* timeline() const;
    bool isRecording() const { return writer_ != nullptr; }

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
    void endRecording(const QString& failure);
    void showRecordingState();

    ToolContext& context_;
    QWidget* menuOwner_;
    config::MonitorSamples samples_;
    QPointer<TimelineWindow> timeline_;
    FileChooser chooseFile_;
    std::unique_ptr<config::OutputFile> file_;
    std::unique_ptr<config::VcdWriter> writer_;
};

} // namespace tools
