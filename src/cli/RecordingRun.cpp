/*
 * Parses the options of a recording command, then blocks the calling thread until the recording
 * should end.
 */
#include "cli/RecordingRun.h"

#include <QElapsedTimer>
#include <QThread>

namespace velmora::cli {

std::optional<RecordingRequest> ParseRecordingRequest(const QStringList& args) {
    RecordingRequest request;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Both options need a word after them, so a trailing "-o" fails here.
        bool ok = i + 1 < args.size();
        if (ok && args[i] == QLatin1String("-o")) {
            request.output = args[++i];
        } else if (ok && args[i] == QLatin1String("--seconds")) {
            request.seconds = args[++i].toLongLong(&ok);
            ok = ok && *request.seconds > 0;
        } else {
            ok = false;
        }
        // In "-o --seconds 5" the file name would be "--seconds"; the leading dash refuses it.
        if (!ok || request.output.startsWith(QLatin1Char('-'))) {
            return std::nullopt;
        }
    }
    if (request.output.isEmpty()) {
        return std::nullopt;
    }
    return request;
}

void WaitWhileRecording(const RecordingRequest& request, const std::function<bool()>& failed,
                        const std::function<bool()>& stopRequested) {
    constexpr unsigned long kWaitMs = 20;
    QElapsedTimer elapsed;
    elapsed.start();
    // The conditions are tested before the first sleep, so a recording that has already failed
    // returns at once.
    while (!failed() && !(stopRequested && stopRequested()) &&
           !(request.seconds && elapsed.elapsed() >= *request.seconds * 1000)) {
        QThread::msleep(kWaitMs);
    }
}

} // namespace velmora::cli
