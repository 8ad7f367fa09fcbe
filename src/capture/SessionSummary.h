#pragma once

// What a recorded session says to a person: one line per exchange (when, which command, what
// came of it) and the session's figures (exchanges per command, refusals, link losses, gaps in
// time, the time from request to reply).

#include "capture/RecordedSession.h"

#include <QString>
#include <chrono>
#include <map>
#include <vector>

namespace velmora::capture {

struct TimelineEntry {
    double seconds = 0;   // since the session's first request
    bool zoom = false;    // the zoom device's exchange
    QString command;      // "CMD_READ_STATUS", or "C/K" for a command the tool never sends
    QString result;       // "ok", "refused (status N)", "no answer", "device lost", ...
    bool refused = false; // answered with a non-zero status byte
    bool lost = false;    // the device was gone
};

struct SessionFigures {
    std::size_t exchanges = 0;
    std::map<QString, std::size_t> perCommand;
    std::size_t refusals = 0;
    std::size_t unanswered = 0;
    // Reopenings of a device after its first opening (each follows a loss); in a capture that
    // shows no openings, the exchanges that found the device gone.
    std::size_t linkLosses = 0;
    std::size_t gaps = 0; // pauses between requests of at least kGap
    double longestGapSeconds = 0;
    double durationSeconds = 0;
    // Request to reply, of the answered exchanges (nearest rank); 0 without any.
    double latencyP50Ms = 0;
    double latencyP99Ms = 0;
};

inline constexpr std::chrono::seconds kGap{1};

QString CommandText(const std::vector<std::uint8_t>& request);
TimelineEntry EntryOf(const RecordedExchange& exchange, std::int64_t startNs);
std::vector<TimelineEntry> Timeline(const RecordedSession& session);
SessionFigures Figures(const RecordedSession& session);

} // namespace velmora::capture
