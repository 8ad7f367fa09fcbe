#include "machine/estop/EStopIndicators.h"

namespace velmora::machine {

namespace {

constexpr std::uint8_t kInactive = 0;
constexpr std::uint8_t kActivated = 1;
constexpr std::uint8_t kReleased = 2;
constexpr std::uint8_t kAsleep = 6;

QString asleepText(std::uint8_t pendantEStop) {
    if (pendantEStop == kActivated) {
        return QStringLiteral("E-Stop Activated!");
    }
    if (pendantEStop == kReleased) {
        return QStringLiteral("Confirm machine is in a safe condition.");
    }
    return QStringLiteral("Dismiss axis faults to resume control.");
}

} // namespace

QString machineStateEStopText(std::uint8_t machineState, std::uint8_t pendantEStop) {
    return machineState == kAsleep ? asleepText(pendantEStop) : QString();
}

QString EStopIndicators::lineText(EStopSource source, std::uint8_t state) {
    static const std::array<const char*, 3> names = {"Pendant", "Chassis", "Software"};
    const char* suffix = state == kActivated  ? "ACTIVATED!"
                         : state == kReleased ? "RELEASED!"
                                              : "INACTIVE";
    return QStringLiteral("%1 E-Stop : %2")
        .arg(QLatin1String(names[static_cast<std::size_t>(source)]), QLatin1String(suffix));
}

EStopIndicators::EStopIndicators(EStopWarning& warning) : warning_(warning) {
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        indicators_[i].line = lineText(static_cast<EStopSource>(i), kInactive);
    }
}

void EStopIndicators::setUp() {
    lastShown_ = {};
    previousAux_.reset();
    const EStopBytes zero;
    updatePendant(zero);
    updateOther(EStopSource::Chassis, 0, 0, zero);
    updateOther(EStopSource::Software, 0, 0, zero);
}

void EStopIndicators::updateAll(const EStopBytes& bytes, std::uint8_t machineState) {
    if (bytes.pendant != lastShown_.pendant || bytes.aux != lastShown_.aux) {
        updatePendant(bytes);
        lastShown_.pendant = bytes.pendant;
        lastShown_.aux = bytes.aux;
    }
    if (bytes.chassis != lastShown_.chassis) {
        updateOther(EStopSource::Chassis, bytes.chassis, lastShown_.chassis, bytes);
        lastShown_.chassis = bytes.chassis;
    }
    if (bytes.software != lastShown_.software) {
        updateOther(EStopSource::Software, bytes.software, lastShown_.software, bytes);
        lastShown_.software = bytes.software;
    }
    if (machineState == kAsleep) {
        at(EStopSource::Pendant).line = asleepText(bytes.pendant);
    } else if (bytes.pendant == kActivated) {
        at(EStopSource::Pendant).line = lineText(EStopSource::Pendant, kActivated);
    }
}

void EStopIndicators::updatePendantPair(const EStopBytes& bytes) {
    if (bytes.pendant == lastShown_.pendant && bytes.aux == lastShown_.aux) {
        return;
    }
    updatePendant(bytes);
    lastShown_.pendant = bytes.pendant;
    lastShown_.aux = bytes.aux;
}

void EStopIndicators::showOnly(EStopSource source) {
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        indicators_[i].visible = static_cast<EStopSource>(i) == source;
    }
}

void EStopIndicators::updatePendant(const EStopBytes& bytes) {
    const std::uint8_t p = bytes.pendant;
    const std::uint8_t x = bytes.aux;
    const bool otherActivated = bytes.chassis == kActivated || bytes.software == kActivated;
    if (!previousAux_) {
        previousAux_ = x;
    }
    EStopIndicator& pendant = at(EStopSource::Pendant);
    if (p == kActivated) {
        pendant.colour = IndicatorColour::Red;
        showOnly(EStopSource::Pendant);
        pendant.line = lineText(EStopSource::Pendant, kActivated);
        if (p != lastShown_.pendant) {
            warning_.close();
        }
    } else if (p == kReleased || x != 0) {
        if (!otherActivated) {
            pendant.colour = IndicatorColour::Yellow;
            showOnly(EStopSource::Pendant);
        }
        pendant.line = lineText(EStopSource::Pendant, kReleased);
        if (p == kReleased && lastShown_.pendant == kActivated && !otherActivated && x == 0) {
            lastShown_.pendant = kReleased;
            warning_.show(WarningText::PendantReleased);
        }
    } else {
        if (p == kInactive && x == 0) {
            pendant.colour = IndicatorColour::Green;
            for (EStopIndicator& indicator : indicators_) {
                indicator.visible = true;
            }
            pendant.line = lineText(EStopSource::Pendant, kInactive);
        }
        if (x == 0 && *previousAux_ != 0 && p != kActivated && !otherActivated) {
            warning_.close();
        }
    }
    previousAux_ = x;
}

void EStopIndicators::updateOther(EStopSource source, std::uint8_t own, std::uint8_t lastOwn,
                                  const EStopBytes& bytes) {
    EStopIndicator& indicator = at(source);
    const bool otherActivated =
        bytes.pendant == kActivated ||
        (source == EStopSource::Chassis ? bytes.software : bytes.chassis) == kActivated;
    if (own == kInactive) {
        indicator.colour = IndicatorColour::Green;
        indicator.line = lineText(source, kInactive);
        at(EStopSource::Pendant).visible = true;
    } else if (own == kActivated) {
        indicator.colour = IndicatorColour::Red;
        showOnly(source);
        indicator.line = lineText(source, kActivated);
        if (lastOwn != kActivated) {
            warning_.close();
        }
    } else if (own == kReleased) {
        if (!otherActivated) {
            indicator.colour = IndicatorColour::Yellow;
            showOnly(source);
        }
        indicator.line = lineText(source, kReleased);
        if (lastOwn == kActivated && !otherActivated) {
            warning_.show(WarningText::ChassisReleased);
        }
    }
}

} // namespace velmora::machine
