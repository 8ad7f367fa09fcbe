#pragma once

// The conversion of a trigger recording (raw 48-byte records) to a tab-separated text file in
// the same folder with the same base name and the extension ".txt": a header line, then one
// line per record with its sources, X, Y, Z, E0, E1, E2 and time (seconds, nanoseconds). The
// routed inputs (source bits 0 and 1) are named after the channel inputs in force when the
// conversion runs. The text file is written whole or not at all, and never over the recording
// itself (a recording named FILE.txt, or a text path linked to the recording, is refused). A
// recording whose length is not a whole number of records (a copy cut short) has its trailing
// bytes skipped and reported. Only a regular file is read, as long as it was when opened.

#include "link/records/TriggerRecord.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::machine {

inline constexpr char kTriggerLogHeader[] =
    "SOURCE\tX (counts)\tY (counts)\tZ (counts)\tE0\tE1\tE2\tt (s)\tt (ns)\r\n";
inline constexpr char kConversionDone[] = "File Conversion Is Done!";

struct TriggerLogConversion {
    QString textPath;
    std::uint64_t records = 0;
    std::uint64_t trailingBytes = 0; // after the last whole record, skipped
};

enum class ConversionFailure : std::uint8_t {
    Unreadable, // the recording is missing, not a regular file or cannot be read
    SameFile,   // the text file would be the recording itself
    TextExists, // the text file exists and replaceExisting is off
    Unwritable, // the text file could not be written whole
    Stopped,    // keepGoing said stop; nothing was written
};

struct ConversionControl {
    // Off: an existing text file (or a link, even a broken one) at the text path is refused.
    bool replaceExisting = true;
    // Asked after every piece with the bytes read and the recording's length; false stops the
    // conversion and leaves the text path as it was.
    std::function<bool(qint64 done, qint64 total)> keepGoing;
    // Set when the conversion fails.
    ConversionFailure failure = ConversionFailure::Unreadable;
};

// The channel inputs are the LB <-- ZB input selection words (bit k = input k).
std::optional<TriggerLogConversion> ConvertTriggerLog(const QString& dataPath,
                                                      std::uint16_t channel1Input,
                                                      std::uint16_t channel2Input, QString& error,
                                                      ConversionControl* control = nullptr);

// One line of the text file, "\r\n" included.
QString TriggerLogLine(const records::TriggerRecord& record, std::uint16_t channel1Input,
                       std::uint16_t channel2Input);

// What the user is told when the conversion is done: "File Conversion Is Done!", and a second
// line naming skipped trailing bytes when there were any.
QString ConversionDoneText(const TriggerLogConversion& done);

} // namespace velmora::machine
