#pragma once

// The error box of a failed transfer. The core never shows a window: the application installs a
// reporter that does, and devices without one (the controller, tests, the command-line tool)
// stay silent.

#include "link/TransportError.h"

#include <QString>
#include <cstddef>

namespace velmora::link {

class TransferErrorReporter {
public:
    virtual ~TransferErrorReporter() = default;
    // Called on the thread whose transfer failed; an implementation that shows a window must
    // hand the text over to the user-interface thread itself.
    virtual void ReportTransferError(const QString& caption, const QString& text) = 0;
};

inline constexpr const char* kTransferErrorCaption = "Error";

// The text of the box: pipe pair, the request's first byte as a character (a blank when there
// was no request) and the description of error.
QString FormatTransferError(std::size_t pair, char requestTag, TransportError error);

} // namespace velmora::link
