/*
 * Carries out the config subcommands: it shows, compares and converts configuration files, and
 * copies a configuration between a file and the controller. RunConfigCommand checks the words and
 * their number and passes control to one function per verb; only Save and Load receive the link
 * provider, so the others work without a controller. Files are read into a ConfigurationFile,
 * whose blocks member tells which parts were valid, and controller data into a ParameterStore.
 * Load depends on its order: check the file, read the controller, plan, show the report, ask,
 * write, and then check what was taken.
 */
#include "cli/ConfigCommand.h"

#include "cli/ConfigFiles.h"
#include "cli/ExitCodes.h"
#include "config/BlockNames.h"
#include "config/ChangeReport.h"
#include "config/FieldText.h"
#include "config/ParameterStore.h"
#include "machine/configuration/ConfigFileRules.h"
#include "xml/XmlReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

namespace velmora::cli {
namespace {

// Turns CRLF line ends in report text into plain newlines before printing; a carriage return on
// its own stays.
QString ForTerminal(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Returns the exit code as well, so that callers can end with "return Usage(io)". Passing io by
// value copies no stream, since its members refer to the caller's.
int Usage(ConfigCommandIo io) {
    io.err << "usage: velmora-cli [--device D] config save FILE\n"
              "       velmora-cli [--device D] config load FILE [--yes]\n"
              "       velmora-cli config diff A B\n"
              "       velmora-cli config convert IN OUT\n"
              "       velmora-cli config show FILE [--json]\n"
              "FILE ends in .configxml or .spiheader.\n";
    return kExitUsage;
}

using Fields = std::vector<std::pair<QString, QString>>;

// A section of config show: its heading, its name in JSON and its fields' names and values.
struct Section {
    QString heading;
    QString key;
    Fields fields;
};

// Appends to what is already there, so the define and tuning fields of an axis can share one
// section. Names within a section should differ, because ShowJson inserts them as keys and a
// repeated name would replace the earlier value.
template <class R> void AddFields(Fields& fields, const R& record) {
    for (const config::FieldInfo<R>& field : R::Fields()) {
        QString name = QLatin1String(field.name.data(), static_cast<qsizetype>(field.name.size()));
        // A negative axis means a field without one. Axis 1 adds "[y]"; the index must not exceed
        // 2, the last letter.
        if (field.axis >= 0) {
            name += QStringLiteral("[%1]").arg(QLatin1Char("xyz"[field.axis]));
        }
        fields.emplace_back(name, config::FieldText(field, record));
    }
}

// The blocks the file holds, the define and tuning fields by axis.
std::vector<Section> Sections(const ConfigurationFile& file) {
    std::vector<Section> sections;
    // A block the file lacks gets no section at all, so its default values are not mistaken for
    // content.
    if (file.blocks.snModel) {
        sections.push_back({QStringLiteral("sn-model"), QStringLiteral("snModel"), {}});
        AddFields(sections.back().fields, file.set.snModel);
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The condition does not depend on the axis, so with neither block present the loop ends
        // on its first pass and no empty axis sections appear.
        if (!file.blocks.define && !file.blocks.tuning) {
            break;
        }
        const QChar letter = QLatin1Char("xyz"[axis]);
        sections.push_back(
            {QStringLiteral("%1-axis").arg(letter), QStringLiteral("%1Axis").arg(letter), {}});
        if (file.blocks.define) {
            AddFields(sections.back().fields, file.set.define[axis]);
        }
        if (file.blocks.tuning) {
            AddFields(sections.back().fields, file.set.tuning[axis]);
        }
    }
    if (file.blocks.accessory) {
        sections.push_back({QStringLiteral("general"), QStringLiteral("general"), {}});
        AddFields(sections.back().fields, file.set.accessory);
    }
    return sections;
}

QString ShowText(const ConfigurationFile& file) {
    QString text;
    for (const Section& section : Sections(file)) {
        // Puts the line break before a section and not after it, so that the text does not begin
        // with an empty line.
        if (!text.isEmpty()) {
            text += QLatin1Char('\n');
        }
        text += section.heading;
        for (const auto& [name, value] : section.fields) {
            // Name and value are parted by a tab, from which AlignColumns makes the columns. Both
            // go into one arg call, so a percent sign in the name is not taken as a place marker
            // for the value.
            text += QStringLiteral("\n  %1\t%2").arg(name, value);
        }
    }
    return config::AlignColumns(text, config::TerminalWidth) + QLatin1Char('\n');
}

// The same as ShowText and its notes, one object: a section's fields by name, with their text.
QByteArray ShowJson(const ConfigurationFile& file, const QStringList& missing) {
    QJsonObject o;
    for (const Section& section : Sections(file)) {
        QJsonObject fields;
        for (const auto& [name, value] : section.fields) {
            fields.insert(name, value);
        }
        o.insert(section.key, fields);
    }
    // These two keys sit beside the sections and are present even for a complete file, so scripts
    // can rely on them. No section may use either name as its key.
    o.insert(QStringLiteral("missingBlocks"), QJsonArray::fromStringList(missing));
    o.insert(QStringLiteral("allFound"), file.allFound);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Names the blocks a file lacks, for a warning.
QStringList MissingBlocks(const config::BlockSelection& blocks) {
    return config::BlockNames(blocks, false);
}

// Reads the controller's blocks; a block whose checksum does not match is taken all the same,
// but the user is told.
bool ReadController(link::LinkContext& link, config::ParameterStore& store, QTextStream& err) {
    // The result is kept until the checksum warning is out, so the warning appears even when
    // reading failed. Bad checksums alone do not make this return false.
    const bool read = store.ReadAllParameters(link);
    if (const QString warning = config::ChecksumWarning(store.badChecksums); !warning.isEmpty()) {
        err << "warning: " << warning << '\n';
    }
    return read;
}

// For a file that holds only some blocks: which were taken and which were not valid.
QString PartialNote(const QString& path, const config::BlockSelection& blocks) {
    // A complete file gives empty text, so callers can print the result without a test.
    const QStringList missing = MissingBlocks(blocks);
    if (missing.isEmpty()) {
        return {};
    }
    return QStringLiteral("%1: took %2; no valid %3\n")
        .arg(path, config::BlockNames(blocks, true).join(QStringLiteral(", ")),
             missing.join(QStringLiteral(", ")));
}

// Missing blocks or fields do not count as failure here; only a file that cannot be read does.
// With --json the notes go into the object and not after it, so the output stays valid JSON.
int Show(const QString& path, bool json, ConfigCommandIo io) {
    ConfigurationFile file;
    QString error;
    if (!ReadConfigurationFile(path, file, error)) {
        io.err << error << '\n';
        return kExitUsage;
    }
    const QStringList missing = MissingBlocks(file.blocks);
    if (json) {
        io.out << ShowJson(file, missing);
        return kExitOk;
    }
    io.out << ShowText(file);
    if (!missing.isEmpty()) {
        io.out << "no valid " << missing.join(QStringLiteral(", ")) << " in this file\n";
    }
    if (!file.allFound) {
        io.out << "some fields have no element in this file; they are shown as 0\n";
    }
    return kExitOk;
}

// The exit code follows the report, as with the diff tool: kExitOk for no changes, kExitFailed for
// differences, and kExitUsage when a file cannot be read. The second file is not read if the first
// fails, so error names the first problem. Notes on partial files go to err and leave out to the
// comparison.
int Diff(const QString& pathA, const QString& pathB, ConfigCommandIo io) {
    ConfigurationFile a;
    ConfigurationFile b;
    QString error;
    if (!ReadConfigurationFile(pathA, a, error) || !ReadConfigurationFile(pathB, b, error)) {
        io.err << error << '\n';
        return kExitUsage;
    }
    io.err << PartialNote(pathA, a.blocks) << PartialNote(pathB, b.blocks);
    const config::FileComparison compared = config::CompareFiles(a.over, b.over);
    if (compared.report.isEmpty()) {
        io.out << "No changes\n";
    } else {
        io.out << ForTerminal(config::AlignColumns(compared.report, config::TerminalWidth)) << '\n';
    }
    // The pairs hold references to the paths and lists, which outlive the loop. What is listed
    // here does not affect the exit code: if the shared parts agree, the result is still "No
    // changes" and kExitOk.
    const std::pair<const QString&, const QStringList&> notCompared[] = {
        {pathA, compared.notInFirst}, {pathB, compared.notInSecond}};
    for (const auto& [path, names] : notCompared) {
        if (!names.isEmpty()) {
            io.out << "Not compared (not in " << path << "): " << names.join(QStringLiteral(", "))
                   << '\n';
        }
    }
    return compared.report.isEmpty() ? kExitOk : kExitFailed;
}

// The output name is checked first, before the input is read. Unlike Show and Diff, this refuses a
// file that lacks a block, since the output would otherwise hold values the input never gave.
int Convert(const QString& in, const QString& out, ConfigCommandIo io) {
    if (machine::KindOfConfigFile(out) == machine::ConfigFileKind::Other) {
        io.err << out << ": the name must end in .configxml or .spiheader\n";
        return kExitUsage;
    }
    ConfigurationFile file;
    QString error;
    if (!ReadConfigurationFile(in, file, error)) {
        io.err << error << '\n';
        return kExitUsage;
    }
    if (const QStringList missing = MissingBlocks(file.blocks); !missing.isEmpty()) {
        io.err << in << ": no valid " << missing.join(QStringLiteral(", "))
               << "; nothing converted\n";
        return kExitUsage;
    }
    if (!WriteConfigurationFile(out, file.set, error)) {
        io.err << error << '\n';
        return kExitFailed;
    }
    // Single missing fields are tolerated, unlike missing blocks: the command warns and still
    // returns kExitOk. The test comes after writing because the message says the zeros were
    // written.
    if (!file.allFound) {
        io.err << in << ": some fields had no element and were written as 0\n";
    }
    return kExitOk;
}

// A wrong file name is refused before connecting. The file is written only after the controller
// was read successfully, but blocks with a bad checksum are saved too, with just the warning from
// ReadController.
int Save(const QString& path, ConfigCommandIo io, const LinkProvider& connect) {
    QString error;
    if (machine::KindOfConfigFile(path) == machine::ConfigFileKind::Other) {
        io.err << path << ": the name must end in .configxml or .spiheader\n";
        return kExitUsage;
    }
    // A null pointer means that connecting failed and error holds the reason, from which the exit
    // code is chosen. The link is only borrowed; nothing here releases it.
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << error << '\n';
        return ExitCodeForConnectFailure(error);
    }
    config::ParameterStore store;
    if (!ReadController(*link, store, io.err)) {
        io.err << "Failed to read the configuration from the controller; nothing saved\n";
        return kExitFailed;
    }
    if (!WriteConfigurationFile(path, store.read, error)) {
        io.err << error << '\n';
        return kExitFailed;
    }
    io.out << "Saved the controller's configuration to " << path << '\n';
    return kExitOk;
}

int Load(const QString& path, bool yes, ConfigCommandIo io, const LinkProvider& connect) {
    // This copy serves only as the check and for the note on missing blocks. The plan below is
    // made from a second reading, in the form its planner takes.
    ConfigurationFile checked; // the file is read completely before the controller is touched
    QString error;
    if (!ReadConfigurationFile(path, checked, error)) {
        io.err << "Failed to read the file\n" << error << '\n';
        return kExitUsage;
    }
    io.out << PartialNote(path, checked.blocks);
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << error << '\n';
        return ExitCodeForConnectFailure(error);
    }
    // The store has to be filled before planning, because both planners take the controller's
    // current values from it.
    config::ParameterStore store;
    if (!ReadController(*link, store, io.err)) {
        io.err << "Failed to read the configuration from the controller; nothing written\n";
        return kExitFailed;
    }
    config::LoadPlan plan;
    if (machine::KindOfConfigFile(path) == machine::ConfigFileKind::Xml) {
        xmlc::Document roots;
        if (!xmlc::ParseFile(path, roots, &error)) {
            io.err << "Failed to read the file\n" << error << '\n';
            return kExitUsage;
        }
        const config::ConfigReadResult read = config::PlanXmlLoad(store, roots, plan);
        if (!read.ok) {
            io.err << "Failed to read the file\n" << read.error << '\n';
            return kExitUsage;
        }
    } else {
        // Whatever is not XML is read as an SPI header; here the planner itself returns the plan
        // and reports no error.
        config::SpiHeaderBlocks blocks;
        if (!config::ReadSpiHeaderFile(path, blocks, &error)) {
            io.err << "Failed to read the file\n" << error << '\n';
            return kExitUsage;
        }
        plan = config::PlanSpiHeaderLoad(store, blocks);
    }
    // The user sees the planned changes before being asked. With an empty report the question is
    // added here; ConfirmOnTerminal then adds only the " [y/N] " part.
    io.out << ForTerminal(config::PrepareReportForDisplay(plan.report, config::TerminalWidth));
    if (plan.report.isEmpty()) {
        io.out << "\nProceed?";
    }
    // With --yes nothing is read from the input, and the newline merely ends the line on which the
    // answer would stand. Without it, a refusal returns kExitRefused before anything is written.
    if (yes) {
        io.out << '\n';
    } else if (!ConfirmOnTerminal(io.in, io.out)) {
        io.out << "Cancelled; nothing was written.\n";
        return kExitRefused;
    }
    // Tested after the question, so without --yes the user is asked even when nothing needs
    // writing.
    if (plan.unchanged) {
        io.out << "The controller already holds this configuration; nothing written.\n";
        return kExitOk;
    }
    const config::TransferOutcome outcome = config::WritePlan(*link, store, plan);
    if (!outcome.ok) {
        io.err << outcome.message << '\n';
        return kExitFailed;
    }
    // A transfer that reports success is not the end: values the controller did not take are
    // listed and give kExitFailed. The success message therefore appears only after both checks.
    const QStringList notTaken = config::FieldsNotTaken(*link, plan);
    if (!notTaken.isEmpty()) {
        io.err << "The controller did not take these values:\n  "
               << notTaken.join(QStringLiteral("\n  ")) << '\n';
        return kExitFailed;
    }
    io.out << "Configuration written.\n";
    return kExitOk;
}

} // namespace

// Only y or yes counts as consent, in either case and with spaces around it, so " YES " is
// accepted. An empty line or the end of the input means no.
bool ConfirmOnTerminal(QTextStream& in, QTextStream& out) {
    out << " [y/N] ";
    // The prompt has no line end, so without the flush it could stay in the buffer while readLine
    // waits.
    out.flush();
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

// value(0) gives an empty string for an empty list, which matches no verb and leads to the usage
// text. The size is tested before args[1] or args[2] is read, so keep that order in new branches.
int RunConfigCommand(const QStringList& args, ConfigCommandIo io, const LinkProvider& connect) {
    const QString verb = args.value(0);
    if (verb == QLatin1String("save") && args.size() == 2) {
        return Save(args[1], io, connect);
    }
    if (verb == QLatin1String("load") && (args.size() == 2 || args.size() == 3)) {
        const bool yes = args.size() == 3;
        // The flag is accepted only in third place: "load --yes FILE" puts FILE in args[2] and
        // ends in the usage text.
        if (yes && args[2] != QLatin1String("--yes")) {
            return Usage(io);
        }
        return Load(args[1], yes, io, connect);
    }
    if (verb == QLatin1String("diff") && args.size() == 3) {
        return Diff(args[1], args[2], io);
    }
    if (verb == QLatin1String("convert") && args.size() == 3) {
        return Convert(args[1], args[2], io);
    }
    if (verb == QLatin1String("show") && args.size() == 2) {
        return Show(args[1], false, io);
    }
    if (verb == QLatin1String("show") && args.size() == 3 && args[2] == QLatin1String("--json")) {
        return Show(args[1], true, io);
    }
    return Usage(io);
}

} // namespace velmora::cli
