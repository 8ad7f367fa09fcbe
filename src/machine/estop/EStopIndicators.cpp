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

EStopIndicators::EStopIndicators(EStopWarning& warning) : m_warning(warning) {
    for (std::size_t i = 0; i < m_indicators.size(); ++i) {
        m_indicators[i].line = lineText(static_cast<EStopSource>(i), kInactive);
    }
}

void EStopIndicators::setUp() {
    m_lastShown = {};
    m_previousAux.reset();
    const EStopBytes zero;
    updatePendant(zero);
    updateOther(EStopSource::Chassis, 0, 0, zero);
    updateOther(EStopSource::Software, 0, 0, zero);
}

void EStopIndicators::updateAll(const EStopBytes& bytes, std::uint8_t machineState) {
    if (bytes.pendant != m_lastShown.pendant || bytes.aux != m_lastShown.aux) {
        updatePendant(bytes);
        m_lastShown.pendant = bytes.pendant;
        m_lastShown.aux = bytes.aux;
    }
    if (bytes.chassis != m_lastShown.chassis) {
        updateOther(EStopSource::Chassis, bytes.chassis, m_lastShown.chassis, bytes);
        m_lastShown.chassis = bytes.chassis;
    }
    if (bytes.software != m_lastShown.software) {
        updateOther(EStopSource::Software, bytes.software, m_lastShown.software, bytes);
        m_lastShown.software = bytes.software;
    }
    if (machineState == kAsleep) {
        at(EStopSource::Pendant).line = asleepText(bytes.pendant);
    } else if (bytes.pendant == kActivated) {
        at(EStopSource::Pendant).line = lineText(EStopSource::Pendant, kActivated);
    }
}

void EStopIndicators::updatePendantPair(const EStopBytes& bytes) {
    if (bytes.pendant == m_lastShown.pendant && bytes.aux == m_lastShown.aux) {
        return;
    }
    updatePendant(bytes);
    m_lastShown.pendant = bytes.pendant;
    m_lastShown.aux = bytes.aux;
}

void EStopIndicators::showOnly(EStopSource source) {
    for (std::size_t i = 0; i < m_indicators.size(); ++i) {
        m_indicators[i].visible = static_cast<EStopSource>(i) == source;
    }
}

void EStopIndicators::updatePendant(const EStopBytes& bytes) {
    const std::uint8_t p = bytes.pendant;
    const std::uint8_t x = bytes.aux;
    const bool otherActivated = bytes.chassis == kActivated || bytes.software == kActivated;
    if (!m_previousAux) {
        m_previousAux = x;
    }
    EStopIndicator& pendant = at(EStopSource::Pendant);
    if (p == kActivated) {
        pendant.colour = IndicatorColour::Red;
        showOnly(EStopSource::Pendant);
        pendant.line = lineText(EStopSource::Pendant, kActivated);
        if (p != m_lastShown.pendant) {
            m_warning.close();
        }
    } else if (p == kReleased || x != 0) {
        if (!otherActivated) {
            pendant.colour = IndicatorColour::Yellow;
            showOnly(EStopSource::Pendant);
        }
        pendant.line = lineText(EStopSource::Pendant, kReleased);
        if (p == kReleased && m_lastShown.pendant == kActivated && !otherActivated && x == 0) {
            m_lastShown.pendant = kReleased;
            m_warning.show(WarningText::PendantReleased);
        }
    } else {
        if (p == kInactive && x == 0) {
            pendant.colour = IndicatorColour::Green;
            for (EStopIndicator& indicator : m_indicators) {
                indicator.visible = true;
            }
            pendant.line = lineText(EStopSource::Pendant, kInactive);
        }
        if (x == 0 && *m_previousAux != 0 && p != kActivated && !otherActivated) {
            m_warning.close();
        }
    }
    m_previousAux = x;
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
            m_warning.close();
        }
    } else if (own == kReleased) {
        if (!otherActivated) {
            indicator.colour = IndicatorColour::Yellow;
            showOnly(source);
        }
        indicator.line = lineText(source, kReleased);
        if (lastOwn == kActivated && !otherActivated) {
            m_warning.show(WarningText::ChassisReleased);
        }
    }
}

} // namespace velmora::machine
