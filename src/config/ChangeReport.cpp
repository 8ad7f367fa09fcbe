/*
 * Compares two parameter sets field by field as text and lays the differences out as a table for a
 * confirmation prompt. BuildChangeReport collects lines per block and joins the non-empty
 * sections; PrepareReportForDisplay passes that text through AlignColumns, which finds its cells
 * by the TABs and line breaks placed there. Widths come from the caller's TextWidth, so the same
 * padding code works for pixels and character cells.
 */
#include "config/ChangeReport.h"

#include "config/FieldText.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace velmora::config {
namespace {

// The lone TAB gives the blank line two cells, so AlignColumns does not end its run there and the
// sections share the same column widths.
constexpr char kSectionSeparator[] = "\r\n\t\r\n";

// Compares the displayed text, not the stored value, so a difference that the text does not show
// adds no line.
template <class R> void AddLines(QString& lines, const R& before, const R& after) {
    for (const FieldInfo<R>& field : R::Fields()) {
        if (!field.reported) {
            continue;
        }
        const QString was = FieldText(field, before);
        const QString now = FieldText(field, after);
        if (was != now) {
            lines += QStringLiteral("\r\n%1\t%2\t-> %3")
                         .arg(QLatin1String(field.name.data(),
                                            static_cast<qsizetype>(field.name.size())),
                              was, now);
        }
    }
}

void AddSection(QString& report, const QString& header, const QString& lines) {
    if (lines.isEmpty()) {
        return;
    }
    if (!report.isEmpty()) {
        report += QLatin1String(kSectionSeparator);
    }
    report += header + lines;
}

// Splits text after each separator, which stays at the end of its piece.
QStringList SplitAfter(const QString& text, QChar separator) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == separator) {
            pieces << text.mid(start, at + 1 - start);
            start = at + 1;
        }
    }
    // The remainder is kept even when empty, so joining the pieces restores the text exactly.
    pieces << text.mid(start);
    return pieces;
}

void AlignBlock(std::vector<QStringList>& block, const TextWidth& width) {
    for (qsizetype column = 0;; ++column) {
        int widest = 0;
        bool any = false;
        for (const QStringList& cells : block) {
            // A line's last cell has no closing TAB, so it is left out of both the measuring and
            // the padding.
            if (column + 1 < cells.size()) {
                widest = std::max(widest, width(cells[column]));
                any = true;
            }
        }
        if (!any) {
            return;
        }
        for (QStringList& cells : block) {
            if (column + 1 >= cells.size()) {
                continue;
            }
            QString& cell = cells[column];
            // Bounded: a measure that does not grow with spaces must not hang the dialog.
            for (int added = 0; added <= widest && width(cell) < widest; ++added) {
                // The space goes in before the TAB. With TerminalWidth, "abc\t" is 8 wide and
                // needs five spaces to reach the 16 of "abcdefgh\t".
                cell.insert(cell.size() - 1, QLatin1Char(' '));
            }
        }
    }
}

} // namespace

QString BuildChangeReport(const ParameterSet& before, const ParameterSet& after) {
    QString report;
    QString lines;
    AddLines(lines, before.snModel, after.snModel);
    AddSection(report, QStringLiteral("sn-model\t"), lines);
    constexpr std::array<char, kAxisCount> kAxisLetters = {'x', 'y', 'z'};
    for (std::size_t axis = 0; axis < kAxisLetters.size(); ++axis) {
        if (before.define[axis] == after.define[axis] &&
            before.tuning[axis] == after.tuning[axis]) {
            continue;
        }
        // The string is shared by the sections, so without this the previous section's lines would
        // appear again under this axis.
        lines.clear();
        AddLines(lines, before.define[axis], after.define[axis]);
        AddLines(lines, before.tuning[axis], after.tuning[axis]);
        AddSection(report, QStringLiteral("%1-axis\t").arg(QLatin1Char(kAxisLetters[axis])), lines);
    }
    lines.clear();
    AddLines(lines, before.accessory, after.accessory);
    AddSection(report, QStringLiteral("general\t"), lines);
    return report;
}

int TerminalWidth(QStringView text) {
    int columns = 0;
    for (QChar c : text) {
        if (c == u'\t') {
            // A TAB on a column that is already a multiple of 8 still moves on: 3 goes to 8, and 8
            // goes to 16.
            columns = (columns / 8 + 1) * 8;
        } else if (c != u'\r' && c != u'\n') {
            ++columns;
        }
    }
    return columns;
}

QString AlignColumns(const QString& text, const TextWidth& width) {
    std::vector<QStringList> lines;
    for (const QString& line : SplitAfter(text, QLatin1Char('\n'))) {
        lines.push_back(SplitAfter(line, QLatin1Char('\t')));
    }
    for (std::size_t first = 0; first < lines.size();) {
        std::size_t end = first;
        // A run ends at a line without a TAB, so the columns before and after such a line are
        // measured apart.
        while (end < lines.size() && lines[end].size() >= 2) {
            ++end;
        }
        if (end > first) {
            std::vector<QStringList> block(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                           lines.begin() + static_cast<std::ptrdiff_t>(end));
            AlignBlock(block, width);
            std::copy(block.begin(), block.end(),
                      lines.begin() + static_cast<std::ptrdiff_t>(first));
            first = end;
        } else {
            ++first;
        }
    }
    QString joined;
    for (const QStringList& cells : lines) {
        joined += cells.join(QString());
    }
    return joined;
}

QString PrepareReportForDisplay(const QString& report, const TextWidth& width) {
    if (report.isEmpty()) {
        return QStringLiteral("No changes");
    }
    return AlignColumns(report, width) + QStringLiteral("\r\n\r\nProceed?");
}

} // namespace velmora::config
