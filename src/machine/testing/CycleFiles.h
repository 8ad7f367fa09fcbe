#pragma once

// The files of the grouped test-move cycle, both in the tool's log folder: the counter file
// "alternating_cycle_count.txt" (the X, Y and Z cycle counts, one "%d" line each, rewritten
// whole) and the daily log "alternating_log_<yyyy>_<mm>_<dd>.txt", one entry appended per logged
// cycle. A file that cannot be written is reported once, until it is written again.

#include "machine/testing/MoveSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace velmora::machine {

class LogFolder;

// X, Y, Z.
using CycleCounters = std::array<std::uint32_t, 3>;

inline const QString kCycleCountFileName = QStringLiteral("alternating_cycle_count.txt");

// The daily log's name for the local date of at.
QString CycleLogFileName(const QDateTime& at);

class CycleFiles {
public:
    // The local date and time the log's entries and names are stamped with.
    using Clock = std::function<QDateTime()>;

    explicit CycleFiles(const LogFolder& folder, Clock clock = &QDateTime::currentDateTime);

    // The counts of the counter file. A file that cannot be opened for reading is created with
    // zero counts (and zeros are returned); a count that does not read as a number is 0, and a
    // file that does not hold three counts (damaged, binary) is told through TakeFailure.
    CycleCounters ReadCounters();
    // Replaces the counter file with counts; false when it cannot be written.
    bool WriteCounters(const CycleCounters& counts);
    // Appends one entry to today's log: local time, the counts, the two targets, velocities,
    // accelerations and jerks, each part ended by a tab and no line break; false when it cannot
    // be written.
    bool AppendLog(const CycleCounters& counts, const MoveSettings& settings);

    // The failures not taken yet, one sentence each; empty when none. The frame shows it in the
    // status bar.
    QString TakeFailure();

private:
    enum class File : std::uint8_t { Counters, Log };

    void Failed(File file, const QString& text);
    void Written(File file);

    const LogFolder& folder_;
    Clock clock_;
    std::array<bool, 2> reported_{};
    bool damagedTold_ = false; // a counter file without three counts was told

    QStringList pending_;
};

} // namespace velmora::machine
