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
enum class IndicatorColour { Green, Red, Yellow };

struct EStopIndicator {
    IndicatorColour colour = IndicatorColour::Green;
    bool visible = true;
    QString line;
};

// The three stacked e-stop indicators (icon and text line per source) and the warnings their
// changes raise or close. Views only draw what this class decides.
class EStopIndicators {
public:
    explicit EStopIndicators(EStopWarning& warning);

    // Draws each indicator once with all bytes 0, as a freshly set-up view does.
    void SetUp();

    // The Testing view's rule: each source whose byte changed since it was last shown is
    // redrawn, pendant first, then the machine state 6 text overrides the pendant line.
    void UpdateAll(const EStopBytes& bytes, std::uint8_t machineState);

    // The Configuration and Tuning views' rule: only the pendant indicator, and only when the
    // (pendant, aux) pair changed since it was last shown.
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
    void ShowOnly(EStopSource source);

    EStopWarning& warning_;
    std::array<EStopIndicator, 3> indicators_;
    EStopBytes lastShown_;
    std::optional<std::uint8_t> previousAux_;
};

// The Configuration view's e-stop text for a record: only machine state 6 (Asleep) has one.
QString MachineStateEStopText(std::uint8_t machineState, std::uint8_t pendantEStop);

} // namespace velmora::machine
