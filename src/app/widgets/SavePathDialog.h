#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace velmora::app {

// A save dialog that asks before overwriting; the first filter is chosen at start and a name
// without a suffix gets the chosen filter's (one suffix per filter, in `suffixes`). The chosen
// path, or nothing when the user cancels.
std::optional<QString> AskSavePath(QWidget* parent, const QString& caption,
                                   const QString& suggested, const QStringList& filters,
                                   const QStringList& suffixes);

} // namespace velmora::app
