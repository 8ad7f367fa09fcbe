/*
 * Builds the error box text from a fixed advice text, the pair number, the request tag and the
 * wording that ErrorText gives for the code.
 */
#include "link/TransferErrorReporter.h"

namespace velmora::link {
namespace {

constexpr const char* kEndpointLabel = "DUDivara EP";
constexpr const char* kAdvice =
    "A USB Error has occurred.  Please make sure the machine is on and the USB\n"
    "cable is secure.\n\nIt may be necessary to restart the machine and/or this program.\n";

} // namespace

QString FormatTransferError(std::size_t pair, char requestTag, TransportError error) {
    const auto text = ErrorText(error);
    // The precision passes the length along, since a string_view need not end in a null character.
    // Pair 1 makes the first line end in EP1.
    return QString::asprintf("%s%u\nError: %s failed: %c, %.*s\r\n", kEndpointLabel,
                             static_cast<unsigned>(pair), kAdvice, requestTag,
                             static_cast<int>(text.size()), text.data());
}

} // namespace velmora::link
