#include "cli/UpgradeCommand.h"

#include "cli/PkgTable.h"
#include "cli/UpgradeProgressPrinter.h"
#include "firmware/ComponentTags.h"
#include "firmware/InstalledVersionsReader.h"
#include "firmware/UpgradePreparation.h"
#include "link/Commands.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace velmora::cli {

namespace {

using firmware::PackageComponent;

const QString kUsage = QStringLiteral("usage: velmora-cli upgrade FILE [--yes] [--only TAG,...]\n"
                                      "  TAG is one of LITE, PFPG, PDSP, PLAT, P2LB\n");

struct Options {
    QString path;
    bool yes = false;
    std::optional<QSet<QString>> only;
};

std::optional<Options> ParseOptions(const QStringList& args, QString& error) {
    static const QSet<QString> kTopLevel{"LITE", "PFPG", "PDSP", "PLAT", "P2LB"};
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (word == QLatin1String("--yes")) {
            options.yes = true;
        } else if (word == QLatin1String("--only")) {
            if (++i == args.size()) {
                error = QStringLiteral("--only needs a list of tags");
                return std::nullopt;
            }
            QSet<QString> tags;
            for (const QString& tag : args[i].split(u',', Qt::SkipEmptyParts)) {
                if (!kTopLevel.contains(tag.trimmed().toUpper())) {
                    error = QStringLiteral("%1 is not a top-level component tag").arg(tag);
                    return std::nullopt;
                }
                tags.insert(tag.trimmed().toUpper());
            }
            options.only = tags;
        } else if (word.startsWith(u'-') || !options.path.isEmpty()) {
            error = QStringLiteral("unexpected argument %1").arg(word);
            return std::nullopt;
        } else {
            options.path = word;
        }
    }
    if (options.path.isEmpty()) {
        error = QStringLiteral("no package file given");
        return std::nullopt;
    }
    return options;
}

bool Confirmed(UpgradeCommandIo& io) {
    io.out << "Proceed? [y/N] ";
    io.out.flush();
    const QString answer = io.in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

// Between status polls while the controller is still on the bus, and the longest real wait
// for the link thread's reconnection between two steps of the controller's time.
constexpr std::chrono::milliseconds kRestartPoll{50};

// The link notices the restart only through a failed request, so the status is asked for until
// one fails; then the link thread reconnects once the controller is back, which it counts as a
// connection. The wait ends on that count, bounded by the limit in real time. Every round lets
// kRestartPoll of the controller's time pass through the sleeper (a real sleep, or a step of a
// simulated controller's clock) and waits at most as long for the reconnection in real time,
// so a simulated controller's clock never runs ahead of the link thread.
bool AwaitRestart(link::LinkContext& link, const UpgradeCommandEnv& env) {
    const QDeadlineTimer deadline(env.restartLimit, Qt::PreciseTimer);
    const std::uint64_t connections = link.events.Connections();
    std::array<std::uint8_t, link::kLongReplySize> record{};
    bool left = false;
    while (!deadline.hasExpired()) {
        if (!left) {
            left = !link::CMD_READ_STATUS(link, record) && link.connected.load() == 0;
        }
        env.sleeper.SleepFor(kRestartPoll);
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (left &&
            link.events.WaitConnectionAfter(connections, std::min(kRestartPoll, remaining))) {
            return true;
        }
    }
    return false;
}

// The component whose download restarts the controller.
QString RestartingComponent(const std::vector<PackageComponent>& sent) {
    const auto found =
        std::ranges::find_if(sent, [](const PackageComponent& c) { return c.allow && c.reboots; });
    return found == sent.end() ? QString() : firmware::FailureComponentName(*found);
}

// The allowed top-level components whose installed version is not the packaged one.
QStringList NotTaken(const std::vector<PackageComponent>& after,
                     const std::vector<PackageComponent>& sent) {
    QStringList names;
    for (std::size_t i = 0; i < after.size() && i < sent.size(); ++i) {
        if (sent[i].allow && after[i].result != firmware::ComparisonResult::Equal) {
            names << after[i].name;
        }
    }
    return names;
}

} // namespace

bool StdoutIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

int RunUpgradeCommand(const QStringList& args, UpgradeCommandIo io, const UpgradeCommandEnv& env) {
    QString error;
    const std::optional<Options> options = ParseOptions(args, error);
    if (!options) {
        io.err << "velmora-cli upgrade: " << error << '\n' << kUsage;
        return kExitUsage;
    }
    link::LinkContext* link = env.connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli upgrade: " << error << '\n';
        return kExitNoController;
    }

    firmware::PreparedUpgrade prepared = firmware::PrepareUpgrade(*link, options->path);
    switch (prepared.status) {
    case firmware::PreparationStatus::Ready:
        break;
    case firmware::PreparationStatus::Unreadable:
        io.err << firmware::kPackageOpenFailedMessage << prepared.detail << '\n';
        return kExitUsage;
    case firmware::PreparationStatus::Refused:
        io.err << "velmora-cli upgrade: " << prepared.detail << '\n';
        return kExitRefused;
    case firmware::PreparationStatus::NoController:
        io.err << "velmora-cli upgrade: " << prepared.detail << '\n';
        return kExitNoController;
    }
    std::vector<PackageComponent>& components = prepared.package->components;
    if (options->only) {
        for (PackageComponent& c : components) {
            c.allow = c.allow && options->only->contains(firmware::TagText(c.header.tag));
        }
    }
    io.out << PackageComparisonTable(components);
    if (!firmware::AnyTopLevelAllowed(components)) {
        io.out << "Nothing to upgrade.\n";
        return kExitRefused;
    }
    if (!options->yes && !Confirmed(io)) {
        io.out << "Cancelled; nothing was sent.\n";
        return kExitRefused;
    }

    // The worker consumes the package; the comparison afterwards needs only the tree.
    const std::vector<PackageComponent> sent = components;
    UpgradeProgressPrinter printer(io.out, io.terminal);
    firmware::UpgradeWorker worker(*link, std::move(*prepared.package), &printer, env.sleeper,
                                   env.timing);
    if (worker.Start()) {
        // The worker's events are shown as they come; a short poll notices its end.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (worker.Outcome() != firmware::UpgradeOutcome::Running) {
                loop.quit();
            }
        });
        poll.start(20);
        loop.exec();
    }
    worker.Join();
    QCoreApplication::sendPostedEvents(&printer);

    switch (worker.Outcome()) {
    case firmware::UpgradeOutcome::Failed:
        if (worker.Failure()) {
            io.err << "velmora-cli upgrade: " << firmware::UpgradeFailureLine(*worker.Failure())
                   << '\n';
        }
        return kExitFailed;
    case firmware::UpgradeOutcome::Restarting:
        io.out << "The controller restarts...\n";
        io.out.flush();
        if (!AwaitRestart(*link, env)) {
            io.out << UpgradeStateText(firmware::UpgradeState::Failed) << '\n';
            io.err << "velmora-cli upgrade: "
                   << firmware::UpgradeFailureLine(firmware::RestartNotSeenFailure(
                          RestartingComponent(sent), env.restartLimit))
                   << '\n';
            return kExitFailed;
        }
        io.out << UpgradeStateText(firmware::UpgradeState::Done) << '\n';
        break;
    case firmware::UpgradeOutcome::Done:
    case firmware::UpgradeOutcome::Running:
        break;
    }

    const std::optional<firmware::InstalledVersions> installed =
        firmware::ReadInstalledVersions(*link, error);
    if (!installed) {
        io.err << "velmora-cli upgrade: cannot read the versions back: " << error << '\n';
        return kExitOk;
    }
    std::vector<PackageComponent> after = sent;
    firmware::CompareComponents(after, *installed);
    io.out << "\nInstalled now:\n" << PackageComparisonTable(after);
    const QStringList notTaken = NotTaken(after, sent);
    if (!notTaken.isEmpty()) {
        io.out << "Warning: not at the packaged version: " << notTaken.join(QStringLiteral(", "))
               << '\n';
    }
    return kExitOk;
}

} // namespace velmora::cli
