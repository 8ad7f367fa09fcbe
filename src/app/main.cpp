#include "app/CVelmoraApp.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>

namespace {

using velmora::app::StartAction;

// Prints the help or the version; both need neither Qt's application object nor a display.
int PrintAnswer(StartAction action) {
    QTextStream(stdout) << (action == StartAction::ShowHelp ? velmora::app::StartHelpText()
                                                            : velmora::app::StartVersionText());
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i) {
        rawArguments << QString::fromLocal8Bit(argv[i]);
    }
    QString error;
    const auto early = velmora::app::ParseStartOptions(rawArguments, &error);
    if (early && early->action != StartAction::Run) {
        return PrintAnswer(early->action);
    }
    // The screenshot walk never needs a display: it must run the same on a headless machine.
    bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshots") == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            platformChosen = true;
        }
        platformChosen = platformChosen || std::strcmp(argv[i], "-platform") == 0;
    }
#if defined(Q_OS_LINUX)
    // Qt aborts without a display; say what to do instead.
    if (!platformChosen && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (!early) {
            QTextStream(stderr) << error << '\n' << velmora::app::StartUsageText();
            return 2;
        }
        std::fputs("velmora: no display found. Run it on a desktop, or take the screenshot walk "
                   "with: velmora --simulate --screenshots DIR\n",
                   stderr);
        return 1;
    }
#endif
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // Parsed again without the options Qt took for itself (-platform, -style, ...).
    const auto options = velmora::app::ParseStartOptions(QApplication::arguments().mid(1), &error);
    if (!options) {
        QTextStream(stderr) << error << '\n' << velmora::app::StartUsageText();
        return 2;
    }
    if (options->action != StartAction::Run) {
        return PrintAnswer(options->action);
    }
    velmora::app::CVelmoraApp app(*options);
    return app.Run();
}
