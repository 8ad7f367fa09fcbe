/*
 * Decides the colour, the text line and the visibility of three stacked e-stop icons, and when a
 * warning opens or closes. UpdateAll compares a record with lastShown_, redraws the changed
 * sources through UpdatePendant and UpdateOther, and then settles what the pendant's line says.
 * UpdatePendantPair does the pendant's part alone. A Neutral colour doubles as the mark for an
 * unknown state and forces a redraw, while lastShown_ and previousAux_ hold the former bytes that
 * tell a real change from a repeated one.
 */
#include "machine/estop/EStopIndicators.h"

#include <QStringList>
#include <utility>

namespace velmora::machine {

namespace {

constexpr std::uint8_t kInactive = 0;
constexpr std::uint8_t kActivated = 1;
constexpr std::uint8_t kReleased = 2;
constexpr std::uint8_t kAsleep = 6;

// The shared warning of machine state 6 (Asleep), from the state of every source: what is
// activated first, then what waits for a confirmation, else the faults left to dismiss.
QString AsleepText(const EStopBytes& bytes) {
    // An activated source outranks a released one: pendant 2, chassis 1 and software 1 give
    // "E-Stop Activated! (Chassis, Software)".
    if (bytes.AnyActivated()) {
        // Named, so that the user knows which button to look for.
        QStringList names;
        for (const auto& [name, state] :
             {std::pair{"Pendant", bytes.pendant}, std::pair{"Chassis", bytes.chassis},
              std::pair{"Software", bytes.software}}) {
            if (state == kActivated) {
                names.append(QLatin1String(name));
            }
        }
        return QStringLiteral("E-Stop Activated! (%1)").arg(names.join(QStringLiteral(", ")));
    }
    if (bytes.pendant == kReleased || bytes.chassis == kReleased || bytes.software == kReleased) {
        return QStringLiteral("Confirm machine is in a safe condition.");
    }
    return QStringLiteral("Dismiss axis faults to resume control.");
}

// The pendant's own line, as its indicator draws it.
QString PendantLine(const EStopBytes& bytes) {
    if (bytes.pendant == kActivated) {
        return EStopIndicators::LineText(EStopSource::Pendant, kActivated);
    }
    if (bytes.pendant == kReleased || bytes.aux != 0) {
        return EStopIndicators::LineText(EStopSource::Pendant, kReleased);
    }
    return EStopIndicators::LineText(EStopSource::Pendant, kInactive);
}

} // namespace

QString MachineStateEStopText(std::uint8_t machineState, const EStopBytes& bytes) {
    return machineState == kAsleep ? AsleepText(bytes) : QString();
}

QString EStopIndicators::LineText(EStopSource source, std::uint8_t state) {
    // Indexed by the source's value, so the order must match EStopSource.
    static const std::array<const char*, 3> names = {"Pendant", "Chassis", "Software"};
    const char* suffix = state == kActivated  ? "ACTIVATED!"
                         : state == kReleased ? "RELEASED!"
                                              : "INACTIVE";
    return QStringLiteral("%1 E-Stop : %2")
        .arg(QLatin1String(names[static_cast<std::size_t>(source)]), QLatin1String(suffix));
}

EStopIndicators::EStopIndicators(EStopWarning& warning) : warning_(warning) {}

void EStopIndicators::SetUp() {
    // With the former bytes at 0, a source that is already released in the first record raises no
    // warning, since no change from activated was seen.
    lastShown_ = {};
    sharedLineShown_ = false;
    previousAux_.reset();
    ShowUnknown();
}

void EStopIndicators::ShowUnknown() {
    // The default colour is Neutral, which makes the next update redraw a source even if its byte
    // equals the last shown one.
    indicators_.fill(EStopIndicator{});
    sharedLineShown_ = false;
}

void EStopIndicators::UpdateAll(const EStopBytes& bytes, std::uint8_t machineState) {
    // Read before the updates below, because they set the colours and so wipe out the unknown
    // state.
    const bool fromUnknown = Unknown(EStopSource::Pendant) || Unknown(EStopSource::Chassis) ||
                             Unknown(EStopSource::Software);
    // The order decides which icon ends on top, as a later ShowOnly hides the earlier one: if the
    // pendant and the software become activated in one record, the software icon is left showing.
    if (Unknown(EStopSource::Pendant) || bytes.pendant != lastShown_.pendant ||
        bytes.aux != lastShown_.aux) {
        UpdatePendant(bytes);
        // Stored only after the redraw, which needs the former byte to recognise a change.
        lastShown_.pendant = bytes.pendant;
        lastShown_.aux = bytes.aux;
    }
    if (Unknown(EStopSource::Chassis) || bytes.chassis != lastShown_.chassis) {
        UpdateOther(EStopSource::Chassis, bytes.chassis, lastShown_.chassis, bytes);
        lastShown_.chassis = bytes.chassis;
    }
    if (Unknown(EStopSource::Software) || bytes.software != lastShown_.software) {
        UpdateOther(EStopSource::Software, bytes.software, lastShown_.software, bytes);
        lastShown_.software = bytes.software;
    }
    if (fromUnknown) {
        ShowBySeverity(bytes);
    }
    // The shared warning follows the state of this record: it is redrawn with every record
    // while the machine is asleep, and gives the line back to the pendant when it wakes.
    if (machineState == kAsleep) {
        At(EStopSource::Pendant).line = AsleepText(bytes);
        // Remembers that the line is borrowed, so that the first record after waking restores it
        // even when the pendant's bytes are the same.
        sharedLineShown_ = true;
    } else if (bytes.pendant == kActivated || sharedLineShown_) {
        At(EStopSource::Pendant).line = PendantLine(bytes);
        sharedLineShown_ = false;
    }
}

// Leaves the chassis and software entries of lastShown_ alone, so a later UpdateAll still notices
// their changes. Their bytes do matter here, though: UpdatePendant checks whether one of them is
// activated.
void EStopIndicators::UpdatePendantPair(const EStopBytes& bytes) {
    if (!Unknown(EStopSource::Pendant) && bytes.pendant == lastShown_.pendant &&
        bytes.aux == lastShown_.aux) {
        return;
    }
    UpdatePendant(bytes);
    lastShown_.pendant = bytes.pendant;
    lastShown_.aux = bytes.aux;
}

// Changes visibility only; the colours and lines have been set by the updates before it.
void EStopIndicators::ShowBySeverity(const EStopBytes& bytes) {
    // Which icon is on top normally depends on the order the changes came in; drawn from
    // nothing there is no such order, so the states decide: the first activated source alone,
    // else the first released one alone, else all three.
    const std::array<std::pair<EStopSource, std::uint8_t>, 3> states = {{
        {EStopSource::Pendant,
         bytes.aux != 0 && bytes.pendant == kInactive ? kReleased : bytes.pendant},
        {EStopSource::Chassis, bytes.chassis},
        {EStopSource::Software, bytes.software},
    }};
    // Two passes, so that an activated source wins over a released one wherever it stands in the
    // list. With pendant 0, aux 1 and chassis 1 the chassis shows alone; with chassis 0 the
    // pendant does, because aux makes it count as released.
    for (const std::uint8_t wanted : {kActivated, kReleased}) {
        for (const auto& [source, state] : states) {
            if (state == wanted) {
                ShowOnly(source);
                return;
            }
        }
    }
    for (EStopIndicator& indicator : indicators_) {
        indicator.visible = true;
    }
}

void EStopIndicators::ShowOnly(EStopSource source) {
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        indicators_[i].visible = static_cast<EStopSource>(i) == source;
    }
}

// Looks at the pendant and aux bytes together: a nonzero aux makes an inactive pendant look
// released. lastShown_ must still hold the former pendant byte when this runs.
void EStopIndicators::UpdatePendant(const EStopBytes& bytes) {
    const std::uint8_t p = bytes.pendant;
    const std::uint8_t x = bytes.aux;
    const bool otherActivated = bytes.chassis == kActivated || bytes.software == kActivated;
    if (!previousAux_) {
        // The first record has nothing before it, so aux is compared with itself and no drop to 0
        // is seen.
        previousAux_ = x;
    }
    EStopIndicator& pendant = At(EStopSource::Pendant);
    if (p == kActivated) {
        pendant.colour = IndicatorColour::Red;
        ShowOnly(EStopSource::Pendant);
        pendant.line = LineText(EStopSource::Pendant, kActivated);
        // This also runs when just aux changes or after an unknown state; a pendant that was
        // activated before must not close the warning again.
        if (p != lastShown_.pendant) {
            warning_.Close();
        }
    } else if (p == kReleased || x != 0) {
        // While another source is activated, its icon stays on top and the pendant changes only
        // its line.
        if (!otherActivated) {
            pendant.colour = IndicatorColour::Yellow;
            ShowOnly(EStopSource::Pendant);
        } else if (pendant.colour == IndicatorColour::Neutral) {
            // Another activated source keeps the pendant's picture, unless it had none yet.
            pendant.colour = IndicatorColour::Yellow;
        }
        pendant.line = LineText(EStopSource::Pendant, kReleased);
        // The warning needs a step from 1 to 2 with aux at 0 and no other source activated. A step
        // from 0 to 2 changes the picture but shows no warning.
        if (p == kReleased && lastShown_.pendant == kActivated && !otherActivated && x == 0) {
            // Stored ahead of the call, so the release already counts as shown while the warning
            // opens.
            lastShown_.pendant = kReleased;
            warning_.Show(WarningText::PendantReleased);
        }
    } else {
        // aux is 0 in this branch, but the pendant byte may be above 2; the picture and the line
        // then stay as they were.
        if (p == kInactive && x == 0) {
            pendant.colour = IndicatorColour::Green;
            for (EStopIndicator& indicator : indicators_) {
                indicator.visible = true;
            }
            pendant.line = LineText(EStopSource::Pendant, kInactive);
        }
        // aux falling from nonzero to 0 closes the warning, unless another source is activated.
        if (x == 0 && *previousAux_ != 0 && p != kActivated && !otherActivated) {
            warning_.Close();
        }
    }
    // Must come last, since the comparison above needs the former value.
    previousAux_ = x;
}

void EStopIndicators::UpdateOther(EStopSource source, std::uint8_t own, std::uint8_t lastOwn,
                                  const EStopBytes& bytes) {
    EStopIndicator& indicator = At(source);
    // Covers the two sources other than this one: the pendant, and whichever of chassis and
    // software is not being drawn.
    const bool otherActivated =
        bytes.pendant == kActivated ||
        (source == EStopSource::Chassis ? bytes.software : bytes.chassis) == kActivated;
    if (own == kInactive) {
        indicator.colour = IndicatorColour::Green;
        indicator.line = LineText(source, kInactive);
        // Brings back the pendant's icon, which an earlier ShowOnly may have hidden; the other
        // visibility flags stay as they are.
        At(EStopSource::Pendant).visible = true;
    } else if (own == kActivated) {
        indicator.colour = IndicatorColour::Red;
        ShowOnly(source);
        indicator.line = LineText(source, kActivated);
        // A source found still activated after a reconnect is redrawn, but that is no new
        // activation and closes nothing.
        if (lastOwn != kActivated) {
            warning_.Close();
        }
    } else if (own == kReleased) {
        if (!otherActivated) {
            indicator.colour = IndicatorColour::Yellow;
            ShowOnly(source);
        } else if (indicator.colour == IndicatorColour::Neutral) {
            // Gives a source without a picture its first colour but does not bring it to the
            // front. If it stayed Neutral, it would count as unknown and be redrawn with the next
            // record.
            indicator.colour = IndicatorColour::Yellow;
        }
        indicator.line = LineText(source, kReleased);
        // Only the step from activated to released warns, and not while another source is
        // activated.
        if (lastOwn == kActivated && !otherActivated) {
            warning_.Show(WarningText::ChassisReleased);
        }
    }
}

} // namespace velmora::machine
