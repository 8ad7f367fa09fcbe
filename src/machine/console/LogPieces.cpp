/*
 * Wraps the log command as a function that returns nothing when the read fails.
 */
#include "machine/console/LogPieces.h"

#include "link/Commands.h"

namespace velmora::machine {

LogPieceReader ReadLogPieces(link::LinkContext& link) {
    // Holds link by reference, so link must outlive the returned reader.
    return [&link]() -> std::optional<std::string> {
        std::string text;
        if (!link::CMD_READ_LOG_TEXT(link, text)) {
            return std::nullopt;
        }
        return text;
    };
}

} // namespace velmora::machine
