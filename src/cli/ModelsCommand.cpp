#include "cli/ModelsCommand.h"

#include "cli/ExitCodes.h"
#include "fileio/WholeFile.h"
#include "machine/catalogue/MachineModels.h"

namespace velmora::cli {

namespace {

const QString kUsage = QStringLiteral("usage: velmora-cli models list\n"
                                      "       velmora-cli models export NAME FILE\n");

int List(QTextStream& out) {
    for (const auto& model : machine::MachineModels()) {
        out << model.displayName << '\n';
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
    if (args.size() == 1 && args[0] == QLatin1String("list")) {
        return List(out);
    }
    if (args.size() == 3 && args[0] == QLatin1String("export")) {
        return Export(args[1], args[2], out, err);
    }
    err << kUsage;
    return kExitUsage;
}

} // namespace velmora::cli
