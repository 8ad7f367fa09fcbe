#pragma once

// velmora-sim's lines for the operator (notices, control command answers) on a file descriptor,
// normally its standard output. Writing never waits: a pipe or terminal that nobody reads, or
// that is full, must not stop the service. A line that cannot be written at once is dropped and
// counted, and the next time the output takes lines again a note says how many were lost.

#include <cstdint>
#include <string_view>

namespace velmora::sim {

class LineOutput {
public:
    // fd stays open and owned by the caller.
    explicit LineOutput(int fd);

    // Writes text, one or more lines each ended by '\n' (a last line without one is ended
    // here). Each line is written whole at once or dropped.
    void Write(std::string_view text);

    // Lines dropped since the start.
    std::uint64_t Dropped() const { return dropped_; }

private:
    bool WriteLine(std::string_view line);
    bool WriteAll(std::string_view bytes);

    int fd_;
    bool waits_; // the descriptor can make a write wait (anything but a regular file)
    std::uint64_t dropped_ = 0;
    std::uint64_t unsaid_ = 0; // dropped and not yet told
};

} // namespace velmora::sim
