#pragma once

// The shape the recording subcommands share ("triggers record", "zoom log"): "-o FILE" with an
// optional "--seconds N", then a wait until the time is up, Ctrl+C or the recording fails.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmora::cli {

struct RecordingRequest {
    QString output;
    std::optional<qint64> seconds; // none: until stopped
};

// "-o FILE [--seconds N]" in any order, N at least 1; none when the arguments are anything else.
std::optional<RecordingRequest> ParseRecordingRequest(const QStringList& args);

// Returns when the request's seconds have passed, stopRequested says so (may be empty) or failed
// does; checks every 20 ms.
void WaitWhileRecording(const RecordingRequest& request, const std::function<bool()>& failed,
                        const std::function<bool()>& stopRequested);

} // namespace velmora::cli
