#pragma once

#include "tools/DebugLog.h"

#include <QObject>

#include <string>

class QPlainTextEdit;

namespace device::replay {
class ReplayTransport;
}

namespace shell {

// Says what a replay finds, on standard error and in the debug log: each difference of data
// sent and the request that ends the replay as they are found (from any thread; the log takes
// them on the window's thread), and the records never asked for when told to.
class ReplayFindings final : public QObject {
public:
    ReplayFindings(QPlainTextEdit* memo, device::replay::ReplayTransport& replay,
                   std::string program);
    ~ReplayFindings() override;

    // The records the run never asked for, said once the run is over.
    void sayUnused();

private:
    void say(const std::string& finding);
    void log(const QString& finding);

    tools::DebugLog log_;
    device::replay::ReplayTransport& replay_;
    std::string program_;
};

} // namespace shell
