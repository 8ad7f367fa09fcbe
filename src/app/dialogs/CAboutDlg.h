#pragma once

#include <QDialog>

class QLabel;

namespace velmora::app {

// Help > About: the program's version as the build recorded it.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static QString VersionLine();
    static QString BuildLine();
};

} // namespace velmora::app
