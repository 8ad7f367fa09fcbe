/*
 * Turns the command's words into edits on the tuning presenter, which does the reading, checking
 * and writing. The arguments are checked first, then the link is made and the record loaded,
 * whatever the subcommand. Get and load print that record and stop. Set applies its edits and save
 * applies none; both then write, load again and print what the controller now holds.
 */
#include "cli/PlatenTuningCommand.h"

#include "cli/ExitCodes.h"
#include "config/ParameterStore.h"
#include "machine/LinkCommandPort.h"
#include "machine/platen/PlatenTuningPresenter.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::cli {
namespace {

const QString kPlatenTuningUsage =
    QStringLiteral("Usage: velmora-cli platen tuning get [--json]\n"
                   "       velmora-cli platen tuning set NAME=VALUE...\n"
                   "       velmora-cli platen tuning load|save\n");

QString FieldName(std::size_t field) {
    return machine::PlatenTuningPresenter::FieldTitle(field).remove(QLatin1Char(' '));
}

// Compares against the names FieldName makes, so the names accepted here are those Print writes.
// The index returned is the presenter's field number.
std::optional<std::size_t> FieldNamed(const QString& name) {
    for (std::size_t field = 0; field < machine::kPlatenFields; ++field) {
        if (FieldName(field).compare(name, Qt::CaseInsensitive) == 0) {
            return field;
        }
    }
    return std::nullopt;
}

void Print(const machine::PlatenTuningScreen& screen, bool json, QTextStream& out) {
    if (json) {
        // QJsonObject keeps its keys sorted, so the JSON lists the fields by name, while the text
        // form below keeps the presenter's order.
        QJsonObject fields;
        for (std::size_t field = 0; field < machine::kPlatenFields; ++field) {
            fields.insert(FieldName(field), screen.fields[field].toInt());
        }
        out << QJsonDocument(fields).toJson(QJsonDocument::Indented);
        return;
    }
    for (std::size_t field = 0; field < machine::kPlatenFields; ++field) {
        out << FieldName(field) << "=" << screen.fields[field] << "\n";
    }
}

} // namespace

int RunPlatenTuningCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                           const LinkProvider& connect) {
    const QString sub = args.value(0);
    const bool json =
        sub == QLatin1String("get") && args.size() == 2 && args[1] == QLatin1String("--json");
    std::vector<std::pair<std::size_t, QString>> changes;
    bool valid =
        (sub == QLatin1String("get") && (args.size() == 1 || json)) ||
        ((sub == QLatin1String("load") || sub == QLatin1String("save")) && args.size() == 1) ||
        (sub == QLatin1String("set") && args.size() > 1);
    // Stops at the first bad word, so one unknown name refuses the whole command before a link is
    // made. The value stays text here, because its range is checked in Save.
    for (qsizetype i = 1; valid && sub == QLatin1String("set") && i < args.size(); ++i) {
        const qsizetype equals = args[i].indexOf(QLatin1Char('='));
        // The first "=" splits the word: in CurrentLimit=500 it is at index 12, leaving "500" as
        // the value. An index of 0 is an empty name and -1 means there is no "=" at all; both are
        // refused.
        const std::optional<std::size_t> field =
            equals > 0 ? FieldNamed(args[i].left(equals)) : std::nullopt;
        valid = field.has_value();
        if (field) {
            changes.emplace_back(*field, args[i].mid(equals + 1));
        }
    }
    if (!valid) {
        err << kPlatenTuningUsage;
        return kExitUsage;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    config::ParameterStore store;
    machine::LinkCommandPort port(*link, store);
    machine::PlatenTuningPresenter presenter(
        port, [] { return true; },
        [] { return static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()); });
    // Set and save need this read as well: the record is written whole, so the fields not named
    // must already hold the controller's values.
    if (!presenter.Load()) {
        err << presenter.Screen().message << "\n";
        return kExitFailed;
    }
    if (sub == QLatin1String("get") || sub == QLatin1String("load")) {
        Print(presenter.Screen(), json, out);
        return kExitOk;
    }
    // Edits are made in command-line order; for save the list is empty.
    for (const auto& [field, value] : changes) {
        presenter.FieldEdited(field, value);
    }
    if (!presenter.Save()) {
        // A value that does not fit its field is refused before anything is sent.
        const QString& why = presenter.Screen().message;
        err << why << "\n";
        // The exit code hangs on the presenter's wording: a message with this phrase is a usage
        // error and any other is a failed write. If the text changes there, it must change here
        // too.
        return why.contains(QLatin1String(": enter a number from ")) ? kExitUsage : kExitFailed;
    }
    // Printed before the read-back, so the write is reported even when that read fails.
    out << presenter.Screen().message << "\n";
    if (!presenter.Load()) {
        err << "the parameters were written, but could not be read back\n";
        return kExitFailed;
    }
    Print(presenter.Screen(), false, out);
    return kExitOk;
}

} // namespace velmora::cli
