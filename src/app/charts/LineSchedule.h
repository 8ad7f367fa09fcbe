#pragma once

// When a chart whose lines are drawn off the UI thread prepares a scene and when it replots. The
// lines have a version, raised by every change to them; a change while the chart is shown is
// prepared once per event-loop turn and sent to the drawing thread, and no other replot runs
// until its picture is back (that one replots) or is late (the replot then draws the lines
// itself). A picture arriving for lines a replot already drew replots nothing.

#include <cstdint>

namespace velmora::charts {

class LineSchedule {
public:
    enum class Step { None, Prepare, Replot };
    enum class Arrival { Older, Drawn, Replot };

    std::uint64_t Version() const { return version_; }

    // The lines changed; shown: on screen with a drawing thread. Prepare: queue one preparation.
    Step Changed(bool shown);
    // Anything else asks for a replot: false while a picture is coming, which replots.
    bool MayReplot() const { return !preparing_ && !awaiting_; }
    // The queued preparation runs; the chart then either sends a scene or asks to replot.
    void Preparing() { preparing_ = false; }
    // The scene of the current version went to the drawing thread.
    void Sent();
    // A picture of version came back. Older: a newer scene is still being drawn; Drawn: it is
    // the newest, nothing to replot; Replot: the chart replots now.
    Arrival PictureArrived(std::uint64_t version);
    // The picture did not come in time: true when the chart replots now, drawing the lines itself.
    bool Late();
    // A replot starts: it draws the current version.
    void Replotting() { shown_ = version_; }

private:
    std::uint64_t version_ = 0;
    std::uint64_t sent_ = 0;  // the version of the newest scene sent
    std::uint64_t shown_ = 0; // the version the last replot drew
    bool preparing_ = false;  // a preparation is queued
    bool awaiting_ = false;   // a scene is being drawn
};

} // namespace velmora::charts
