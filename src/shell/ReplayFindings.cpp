/*
 * Passes each finding of a replay to standard error at once and to the debug log through the
 * thread this object lives in. The memo is the QObject parent and so deletes this object with
 * itself.
 */
#include "ReplayFindings.h"

#include "device/replay/ReplayTransport.h"

#include <QPlainTextEdit>

#include <cstdio>

namespace shell {

ReplayFindings::ReplayFindings(QPlainTextEdit* memo, device::replay::ReplayTransport& replay,
                               std::string program)
    : QObject(memo), log_(memo), replay_(replay), program_(std::move(program)) {
    setObjectName(QStringLiteral("replayFindings"));
    replay_.onFinding([this](const std::string& finding) { say(finding); });
}

ReplayFindings::~ReplayFindings() {
    // The callback holds this object's address, so it is emptied here; the transport must still
    // exist at this point.
    replay_.onFinding({});
}

void ReplayFindings::sayUnused() {
    for (const std::string& record : replay_.unused())
        say("replay: never asked for: " + record);
}

void ReplayFindings::say(const std::string& finding) {
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), finding.c_str());
    // Captured by value below, because a call from another thread is queued and runs after this
    // function has returned.
    const QString text = QString::fromStdString(finding);
    // Enumeration runs on a thread of its own: the log is the window's.
    QMetaObject::invokeMethod(
        this, [this, text] { log(text); }, Qt::AutoConnection);
}

void ReplayFindings::log(const QString& finding) {
    log_.separate();
    log_.append(finding);
}

} // namespace shell
