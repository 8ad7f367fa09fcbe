#pragma once

// The text shown before a configuration from a file is written: per block, every compared
// field whose text form differs, with the controller's value and the file's value.

#include "config/ParameterSet.h"

#include <QString>
#include <QStringView>
#include <functional>

namespace velmora::config {

// Sections "sn-model\t", "x-axis\t" ... and "general\t", each only when it has a line, joined by
// "\r\n\t\r\n"; lines "\r\n<field>\t<old>\t-> <new>". Empty when nothing compared differs.
QString BuildChangeReport(const ParameterSet& before, const ParameterSet& after);

// Width of a text on one line with its TABs expanded: pixels of the message font in the GUI,
// character cells in a terminal.
using TextWidth = std::function<int(QStringView)>;

// Terminal columns of text, TABs expanded to the next multiple of 8.
int TerminalWidth(QStringView text);

// Pads the TAB-separated columns of consecutive multi-cell lines to a common width: spaces go
// before each cell's final TAB until it is as wide as the widest cell of its column.
QString AlignColumns(const QString& text, const TextWidth& width);

// "No changes" for an empty report; otherwise the aligned report and "\r\n\r\nProceed?".
QString PrepareReportForDisplay(const QString& report, const TextWidth& width);

} // namespace velmora::config
