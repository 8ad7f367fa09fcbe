/*
 * Reads and writes configuration files in two forms, with the kind of the path choosing between
 * the XML and the binary branch in both directions. Reading fills a whole parameter set, notes
 * which blocks the file really held, and keeps a function that lays the file's content over some
 * other set later. That function owns what it needs of the parsed file, so it stays usable after
 * the read has returned. Failures come back as false with a message that names the path.
 */
#include "cli/ConfigFiles.h"

#include "config/ConfigXml.h"
#include "config/SpiHeader.h"
#include "machine/configuration/ConfigFileRules.h"
#include "xml/XmlReader.h"

#include <memory>
#include <velmora/BuildSettings.h>

namespace velmora::cli {
namespace {

QString NotAConfigurationPath(const QString& path) {
    return QStringLiteral("%1: the name must end in .configxml or .spiheader").arg(path);
}

} // namespace

bool ReadConfigurationFile(const QString& path, ConfigurationFile& file, QString& error) {
    // Starts from a fresh value, so nothing from an earlier read stays in a reused object.
    file = ConfigurationFile{};
    switch (machine::KindOfConfigFile(path)) {
    case machine::ConfigFileKind::Xml: {
        xmlc::Document roots;
        if (!xmlc::ParseFile(path, roots, &error)) {
            error = QStringLiteral("%1: %2").arg(path, error);
            return false;
        }
        const config::ConfigReadResult result =
            config::ReadConfiguration(roots, config::kAllSections, file.set);
        // The SN/model read runs only when the general read succeeded, and it replaces that block
        // in the set. So result.ok tells the two failures apart below: true means the second read
        // failed and filled error itself.
        if (!result.ok || !config::ReadSnModelAsWritten(roots, file.set.snModel, &error)) {
            error = QStringLiteral("%1: %2").arg(path, result.ok ? error : result.error);
            return false;
        }
        file.blocks = {true, true, true, true};
        file.allFound = result.allFound;
        // Shared ownership lets copies of the function use one parsed tree, which lives as long as
        // the last copy. The tree is const because it may be applied more than once.
        const auto document = std::make_shared<const xmlc::Document>(std::move(roots));
        // The document read and converted above: these reads cannot fail.
        file.over = [document](config::ParameterSet& set) {
            static_cast<void>(config::ReadConfiguration(*document, config::kAllSections, set));
            QString unused;
            static_cast<void>(config::ReadSnModelAsWritten(*document, set.snModel, &unused));
        };
        return true;
    }
    case machine::ConfigFileKind::Binary: {
        config::SpiHeaderBlocks blocks;
        if (!config::ReadSpiHeaderFile(path, blocks, &error)) {
            error = error == config::kNoValidBlockError
                        ? QStringLiteral("%1 in %2").arg(error, path)
                        : QStringLiteral("%1: %2").arg(path, error);
            return false;
        }
        file.blocks = {blocks.snModel.has_value(), blocks.define.has_value(),
                       blocks.tuning.has_value(), blocks.accessory.has_value()};
        // A block without a value becomes a zeroed one here; file.blocks is what tells it from a
        // block that really holds zeros.
        file.set.snModel = blocks.snModel.value_or(config::SnModelParams{});
        file.set.define = blocks.define.value_or(config::AxisDefineSet{});
        file.set.tuning = blocks.tuning.value_or(config::AxisTuningSet{});
        file.set.accessory = blocks.accessory.value_or(config::AccessoryParams{});
        // Here the fallback is the target's own value, not zero: a file holding only the tuning
        // block changes set.tuning and leaves the other three as they were.
        file.over = [blocks](config::ParameterSet& set) {
            set.snModel = blocks.snModel.value_or(set.snModel);
            set.define = blocks.define.value_or(set.define);
            set.tuning = blocks.tuning.value_or(set.tuning);
            set.accessory = blocks.accessory.value_or(set.accessory);
        };
        return true;
    }
    case machine::ConfigFileKind::Other:
        break;
    }
    error = NotAConfigurationPath(path);
    return false;
}

bool WriteConfigurationFile(const QString& path, const config::ParameterSet& set, QString& error) {
    bool written = false;
    switch (machine::KindOfConfigFile(path)) {
    case machine::ConfigFileKind::Xml:
        written = config::WriteConfiguration(path, config::kAllSections, set,
                                             QString::fromLatin1(build::kVersion), &error);
        break;
    case machine::ConfigFileKind::Binary:
        written = config::WriteSpiHeader(path, {set.snModel, set.define, set.tuning, set.accessory},
                                         &error);
        break;
    case machine::ConfigFileKind::Other:
        error = NotAConfigurationPath(path);
        return false;
    }
    // The unknown kind has returned already with the path in its message, so the path is put in
    // front only once.
    if (!written) {
        error = QStringLiteral("%1: %2").arg(path, error);
    }
    return written;
}

} // namespace velmora::cli
