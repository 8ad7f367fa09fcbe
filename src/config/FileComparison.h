#pragma once

// Two configuration files compared over what both of them carry. The forms differ: a
// .configxml has no element for some fields (fPhysAccLimitDeprecated) and may lack others, and
// a .spiheader may hold only some valid blocks. A field that one file does not carry is taken
// from the other, as a load keeps the controller's value for it, and it is named as not
// compared instead of being reported as changed to zero. A field neither file carries (two
// .configxml files and fPhysAccLimitDeprecated) is neither compared nor named.

#include "config/ParameterSet.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velmora::config {

// Applies a file to a parameter set as a load does: every field the file carries takes the
// file's value, every other field keeps the set's.
using FileOverSet = std::function<void(ParameterSet&)>;

struct FileComparison {
    QString report; // BuildChangeReport from the first file to the second, over both's fields
    // The compared (reported) fields the first, or the second, file does not carry while the
    // other file does: a block's
    // name ("tuning set") when it carries none of that block, otherwise "x-axis fVelKp" and the
    // like.
    QStringList notInFirst;
    QStringList notInSecond;
};

FileComparison CompareFiles(const FileOverSet& first, const FileOverSet& second);

// The reported fields file does not carry, named as in FileComparison.
QStringList FieldsNotCarried(const FileOverSet& file);

} // namespace velmora::config
