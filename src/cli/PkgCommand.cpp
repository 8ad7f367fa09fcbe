/*
 * Inspects, builds and verifies firmware packages, holding all three to one test: the package must
 * parse and OrderComponents must accept its components. Verify and Inspect get there through Open,
 * while Build runs the same two steps on the bytes in memory before it writes them. RunPkgCommand
 * sorts the words and hands over to one of the three. Only Inspect reads a device, and only once
 * the package has been accepted.
 */
#include "cli/PkgCommand.h"

#include "cli/ExitCodes.h"
#include "cli/PkgTable.h"
#include "fileio/WholeFile.h"
#include "firmware/ComponentComparison.h"
#include "firmware/ComponentOrder.h"
#include "firmware/Package.h"
#include "firmware/PackageManifest.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::cli {

namespace {

const QString kUsage = QStringLiteral("usage: velmora-cli pkg inspect FILE [--device DEVICE] "
                                      "[--json]\n"
                                      "       velmora-cli pkg build MANIFEST -o FILE "
                                      "[--allow-outside-payloads]\n"
                                      "       velmora-cli pkg verify FILE [--json]\n");

void PrintJson(const QJsonObject& o, QTextStream& out) {
    out << QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// A package as the upgrade accepts it: loaded and in download order.
std::optional<firmware::Package> Open(const QString& path, QTextStream& err) {
    auto loaded = firmware::LoadPackage(path);
    if (!loaded.package) {
        err << firmware::kPackageOpenFailedMessage.trimmed() << ' ' << loaded.error.trimmed()
            << '\n';
        return std::nullopt;
    }
    // Works on the loaded list itself, so what Open returns, and what Inspect prints, is in the
    // resulting order.
    if (!firmware::OrderComponents(loaded.package->components)) {
        err << "package refused: a component at its top level may only stand inside the LB "
               "package (allowed there: LITE, PFPG, PDSP, PLAT, P2LB)\n";
        return std::nullopt;
    }
    // A member of a local is not moved implicitly on return; without std::move the whole package
    // would be copied.
    return std::move(loaded.package);
}

// Has no checks of its own: passing Open is the result. A refusal leaves out empty even with
// --json, as its text goes to err.
int Verify(const QString& path, bool json, QTextStream& out, QTextStream& err) {
    const auto package = Open(path, err);
    if (!package) {
        return kExitUsage;
    }
    if (json) {
        // The casts are needed because QJsonValue has no constructor for std::size_t, which makes
        // the plain call ambiguous.
        PrintJson({{QStringLiteral("file"), path},
                   {QStringLiteral("ok"), true},
                   {QStringLiteral("topLevelComponents"),
                    static_cast<qint64>(package->components.size())},
                   {QStringLiteral("bytes"), static_cast<qint64>(package->bytes.size())}},
                  out);
        return kExitOk;
    }
    out << path << ": OK, " << package->components.size() << " top-level components, "
        << package->bytes.size() << " bytes\n";
    return kExitOk;
}

int Inspect(const QString& path, const std::optional<QString>& device, bool json,
            const InstalledVersionsReader& readDevice, QTextStream& out, QTextStream& err) {
    // Opened before the device is read, so a refused package costs no connection.
    auto package = Open(path, err);
    if (!package) {
        return kExitUsage;
    }
    if (!device) {
        if (json) {
            PrintJson({{QStringLiteral("components"), PackageContentsJson(package->components)}},
                      out);
            return kExitOk;
        }
        out << PackageContentsTable(package->components);
        return kExitOk;
    }
    QString error;
    // An empty readDevice is allowed and treated as a failed read with its own message; calling an
    // empty std::function would throw.
    const auto installed = readDevice ? readDevice(*device, error) : std::nullopt;
    if (!installed) {
        err << "cannot read the installed versions from " << *device << ": "
            << (readDevice ? error : QStringLiteral("no device access in this program")) << '\n';
        return ExitCodeForConnectFailure(error);
    }
    // Has to run before the printing below: the comparison table and JSON show the installed
    // version, the verdict and the allow mark, which are set apart from the plain contents.
    for (auto& component : package->components) {
        firmware::CompareComponent(component, *installed);
    }
    if (json) {
        PrintJson({{QStringLiteral("device"), *device},
                   {QStringLiteral("components"), PackageComparisonJson(package->components)}},
                  out);
        return kExitOk;
    }
    out << PackageComparisonTable(package->components);
    return kExitOk;
}

int Build(const QString& manifestPath, const QString& outputPath, firmware::ManifestOptions options,
          QTextStream& out, QTextStream& err) {
    // A bad manifest counts as unreadable input and gives kExitUsage, while a failed write further
    // down gives kExitFailed.
    const auto manifest = firmware::LoadManifest(manifestPath, options);
    if (!manifest.components) {
        err << manifestPath << ": " << manifest.error << '\n';
        return kExitUsage;
    }
    firmware::PackageBuilder builder;
    for (const auto& component : *manifest.components) {
        builder.Add(component);
    }
    const QByteArray bytes = builder.Build();
    // What is written must be what the upgrade accepts.
    auto check = firmware::ParsePackage(bytes);
    // The parsed copy serves the checks and the count in the last message. The file gets the bytes
    // as built, so the sorting below does not change what is written.
    if (!check.package) {
        err << "the manifest makes a package the tool refuses: " << check.error.trimmed() << '\n';
        return kExitUsage;
    }
    if (!firmware::OrderComponents(check.package->components)) {
        err << "the manifest puts a component at the top level that belongs inside the LB "
               "package (allowed there: LITE, PFPG, PDSP, PLAT, P2LB)\n";
        return kExitUsage;
    }
    // Comes last, so a refused manifest leaves a file already at outputPath untouched.
    if (QString error; !fileio::WriteWholeFile(outputPath, bytes, &error)) {
        err << "cannot write " << outputPath << ": " << error << '\n';
        return kExitFailed;
    }
    out << "wrote " << outputPath << " (" << check.package->components.size()
        << " top-level components, " << bytes.size() << " bytes)\n";
    return kExitOk;
}

} // namespace

int RunPkgCommand(const QStringList& argsIn, QTextStream& out, QTextStream& err,
                  const InstalledVersionsReader& readDevice, const std::optional<QString>& device) {
    const QString verb = argsIn.value(0);
    // --json, once, anywhere after the file of inspect and verify.
    const bool takesJson = verb == QLatin1String("verify") || verb == QLatin1String("inspect");
    // The verb and the file are taken as they stand, so a file named --json is still read as a
    // file.
    QStringList args = argsIn.mid(0, 2);
    qsizetype jsonFlags = 0;
    for (const QString& arg : argsIn.mid(2)) {
        // Taking the flag out here lets the tests below count fixed positions. "inspect F --json
        // --device D" becomes four words with --device at index 2. For build the word stays and
        // leads to the usage text.
        if (takesJson && arg == QLatin1String("--json")) {
            ++jsonFlags;
        } else {
            args << arg;
        }
    }
    // A second --json makes this false, but the tests for jsonFlags <= 1 turn such a call away
    // before it matters.
    const bool json = jsonFlags == 1;
    if (verb == QLatin1String("verify") && args.size() == 2 && jsonFlags <= 1) {
        return Verify(args[1], json, out, err);
    }
    if (verb == QLatin1String("inspect") && args.size() == 2 && jsonFlags <= 1) {
        // Without --device after the file, the program's own device applies; when that is missing
        // too, only the contents are shown.
        return Inspect(args[1], device, json, readDevice, out, err);
    }
    if (verb == QLatin1String("inspect") && args.size() == 4 &&
        args[2] == QLatin1String("--device") && jsonFlags <= 1) {
        // The same device named in both places is accepted; only two different ones are an error.
        if (device && *device != args[3]) {
            err << "velmora-cli pkg inspect: two devices given, " << *device << " and " << args[3]
                << "; give one\n"
                << kUsage;
            return kExitUsage;
        }
        return Inspect(args[1], args[3], json, readDevice, out, err);
    }
    if (verb == QLatin1String("build") && (args.size() == 4 || args.size() == 5) &&
        args[2] == QLatin1String("-o") &&
        (args.size() == 4 || args[4] == QLatin1String("--allow-outside-payloads"))) {
        // Five words can only mean that the last is --allow-outside-payloads, as the condition
        // checked, so the count itself sets the option.
        return Build(args[1], args[3], {args.size() == 5}, out, err);
    }
    // Reached by unknown verbs, wrong word counts and repeated flags alike.
    err << kUsage;
    return kExitUsage;
}

} // namespace velmora::cli
