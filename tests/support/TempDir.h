#pragma once

#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A fresh folder for one test's files, removed when the test ends.
class TempDir {
public:
    TempDir();
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace velmora::test
