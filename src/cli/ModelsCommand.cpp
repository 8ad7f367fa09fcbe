/*
 * Lists the catalogue's machine models or writes one model's built-in configuration to a file.
 * RunModelsCommand matches the shape of the words and picks List or Export; words that fit neither
 * get the usage text. An unknown name counts as a usage error, while a configuration that cannot
 * be loaded or a file that cannot be written counts as a failure.
 */
#include "cli/ModelsCommand.h"

#include "cli/ExitCodes.h"
#include "fileio/WholeFile.h"
#include "machine/catalogue/MachineModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::cli {

namespace {

const QString kUsage = QStringLiteral("usage: velmora-cli models list [--json]\n"
                                      "       velmora-cli models export NAME FILE\n");

int List(bool json, QTextStream& out) {
    QJsonArray models;
    for (const auto& model : machine::MachineModels()) {
        if (json) {
            models.append(QJsonObject{
                {QStringLiteral("displayName"), QString::fromLatin1(model.displayName)}});
        } else {
            out << model.displayName << '\n';
        }
    }
    // The array is printed once, after the loop, so that the output is a single JSON document; an
    // empty catalogue would give an empty "models" array.
    if (json) {
        out << QJsonDocument(QJsonObject{{QStringLiteral("models"), models}})
                   .toJson(QJsonDocument::Indented);
    }
    return kExitOk;
}

int Export(const QString& name, const QString& path, QTextStream& out, QTextStream& err) {
    const auto id = machine::FindBuiltInConfiguration(name);
    if (!id) {
        err << "unknown model \"" << name << "\" (names are case-sensitive; see: models list)\n";
        return kExitUsage;
    }
    const auto document = machine::LoadBuiltInConfiguration(*id);
    if (!document) {
        err << "the built-in configuration of " << name << " is missing from this build\n";
        return kExitFailed;
    }
    if (QString error; !fileio::WriteWholeFile(path, *document, &error)) {
        err << "cannot write " << path << ": " << error << '\n';
        return kExitFailed;
    }
    out << "wrote " << path << " (" << name << ", " << document->size() << " bytes)\n";
    return kExitOk;
}

} // namespace

int RunModelsCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    // value(0) yields an empty string for an empty list, so the bare command reaches the usage
    // text instead of indexing out of range. Two words pass only when the second is --json, which
    // is why List can take the size as its flag.
    if (args.value(0) == QLatin1String("list") &&
        (args.size() == 1 || (args.size() == 2 && args[1] == QLatin1String("--json")))) {
        return List(args.size() == 2, out);
    }
    if (args.size() == 3 && args[0] == QLatin1String("export")) {
        return Export(args[1], args[2], out, err);
    }
    err << kUsage;
    return kExitUsage;
}

} // namespace velmora::cli
