#pragma once

// An auto-tune run as words and as JSON: the outcome and its reason, the fitted model, the old
// and the proposed gains, the margins of both loops on the model, and the figures of the proof
// moves side by side. The command line prints these; a report file holds one of them.

#include "machine/autotune/AutoTuner.h"

#include <QByteArray>
#include <QString>

namespace velmora::machine::autotune {

// "better", "not better", "aborted", "refused", "failed".
QString OutcomeName(TuneOutcome outcome);

QString TuneReportText(const TuneReport& report, int axis);
QByteArray TuneReportJson(const TuneReport& report, int axis);

} // namespace velmora::machine::autotune
