/*
 * Flushes the command's output at the end, because a buffered stream may meet a write error only
 * then, and reports that error in the exit code.
 */
#include "cli/StandardOutput.h"

#include "cli/ExitCodes.h"

#include <QIODevice>

namespace velmora::cli {

bool OutputFailed(const QTextStream& out) {
    return out.status() == QTextStream::WriteFailed;
}

int FinishOutput(QTextStream& out, QTextStream& err, int code) {
    out.flush();
    if (!OutputFailed(out)) {
        return code;
    }
    const QIODevice* device = out.device();
    const QString reason = device != nullptr && !device->errorString().isEmpty()
                               ? device->errorString()
                               : QStringLiteral("the write failed");
    err << "velmora-cli: the output could not be written: " << reason << "\n";
    err.flush();
    // A code that already tells of a failure is kept; only success is replaced.
    return code == kExitOk ? kExitFailed : code;
}

} // namespace velmora::cli
