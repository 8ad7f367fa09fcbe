// Help > About: the product version and, beside it, the build it came from.
#include "app/dialogs/CAboutDlg.h"

#include <QLabel>
#include <QTest>
#include <velmora/BuildSettings.h>

class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void ShowsTheProductVersionAndTheBuild() {
        velmora::app::CAboutDlg about;
        // The labels are found by object name; a renamed one gives null, which is checked before
        // either is read.
        const auto* version = about.findChild<QLabel*>(QStringLiteral("text4001"));
        const auto* build = about.findChild<QLabel*>(QStringLiteral("text4002"));
        QVERIFY(version != nullptr && build != nullptr);
        QCOMPARE(version->text(), QStringLiteral("Velmora, Version 1.2"));
        // The revision is formatted with no minimum width in base 16, so 255 would read ff; the
        // build number stays decimal.
        QCOMPARE(build->text(), QStringLiteral("1.2.%1.%2 (%3)")
                                    .arg(velmora::build::kBuildNumber)
                                    .arg(velmora::build::kSourceRevision, 0, 16)
                                    .arg(QString::fromUtf8(velmora::build::kSourceBranch)));
    }
};

// Supplies a main with a QApplication, which widgets need before they are constructed.
QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
