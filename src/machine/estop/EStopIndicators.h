#pragma once

#include "machine/estop/EStopWarning.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace velmora::machine {

// The e-stop bytes of one status record: 0 inactive, 1 activated, 2 released.
struct EStopBytes {
    std::uint8_t pendant = 0;
    std::uint8_t chassis = 0;
    std::uint8_t software = 0;
    std::uint8_t aux = 0;

    bool AnyActivated() const { return pendant == 1 || chassis == 1 || software == 1; }
    bool operator==(const EStopBytes&) const = default;
};

enum class EStopSource : std::size_t { Pendant = 0, Chassis = 1, Software = 2 };
// Neutral: no status has told this source's state yet (never connected, connected but no status
// read, or disconnected since); a safety indicator never claims "inactive" for "unknown".
enum class IndicatorColour { Neutral, Green, Red, Yellow };

struct EStopIndicator {
    IndicatorColour colour = IndicatorColour::Neutral;
    bool visible = true;
    QString line; // empty while the state is unknown
};

// The three stacked e-stop indicators (icon and text line per source) and the warnings their
// changes raise or close. Views only draw what this class decides.
class EStopIndicators {
public:
    explicit EStopIndicators(EStopWarning& warning);

    // A freshly set-up view: every indicator unknown, the last shown bytes all 0.
    void SetUp();
    // The link went down: every indicator is unknown again until the next status. The last
    // shown bytes stay, so a release seen after a reconnect still raises its warning.
    void ShowUnknown();

    // The Testing view's rule: each source whose byte changed since it was last shown, or whose
    // state is unknown, is redrawn, pendant first, then the machine state 6 text overrides the
    // pendant line. The shared warning of machine state 6 follows every source's state and
    // leaves the pendant line as soon as the machine is no longer asleep.
    void UpdateAll(const EStopBytes& bytes, std::uint8_t machineState);

    // The Configuration and Tuning views' rule: only the pendant indicator, and only when the
    // (pendant, aux) pair changed since it was last shown or its state is unknown.
    void UpdatePendantPair(const EStopBytes& bytes);

    const EStopIndicator& Indicator(EStopSource source) const {
        return indicators_[static_cast<std::size_t>(source)];
    }
    const EStopBytes& LastShown() const { return lastShown_; }

    static QString LineText(EStopSource source, std::uint8_t state);

private:
    void UpdatePendant(const EStopBytes& bytes);
    void UpdateOther(EStopSource source, std::uint8_t own, std::uint8_t lastOwn,
                     const EStopBytes& bytes);
    EStopIndicator& At(EStopSource source) { return indicators_[static_cast<std::size_t>(source)]; }
    bool Unknown(EStopSource source) const {
        return Indicator(source).colour == IndicatorColour::Neutral;
    }
    void ShowOnly(EStopSource source);
    void ShowBySeverity(const EStopBytes& bytes);

    EStopWarning& warning_;
    std::array<EStopIndicator, 3> indicators_;
    EStopBytes lastShown_;
    std::optional<std::uint8_t> previousAux_;
    bool sharedLineShown_ = false; // the pendant line shows the machine state 6 warning
};

// The shared e-stop warning for a record: only machine state 6 (Asleep) has one, and it follows
// every source's state ("E-Stop Activated! (Chassis)" naming the activated ones, then the
// confirmation of a released one, then "Dismiss axis faults to resume control.").
QString MachineStateEStopText(std::uint8_t machineState, const EStopBytes& bytes);

} // namespace velmora::machine
