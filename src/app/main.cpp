#include "app/CVelmoraApp.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    // The screenshot walk never needs a display: it must run the same on a headless machine.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshots") == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
#if defined(Q_OS_LINUX)
    // Qt aborts without a display; say what to do instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("velmora: no display found. Run it on a desktop, or take the screenshot walk "
                   "with: velmora --simulate --screenshots DIR\n",
                   stderr);
        return 1;
    }
#endif
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QString error;
    const auto options = velmora::app::parseStartOptions(QApplication::arguments().mid(1), &error);
    if (!options) {
        QTextStream(stderr)
            << error << '\n'
            << "usage: velmora [--simulate | --device usb|sim|tcp://127.0.0.1:PORT|unix:NAME] "
               "[--screenshots DIR]\n";
        return 2;
    }
    velmora::app::CVelmoraApp app(*options);
    return app.run();
}
