#include "cli/FaultsCommand.h"

#include "cli/ExitCodes.h"
#include "cli/MachineFaults.h"
#include "config/ParameterStore.h"
#include "machine/LinkCommandPort.h"
#include "machine/estop/EStopWarning.h"
#include "machine/estop/FaultClearing.h"

#include <QJsonDocument>

namespace velmora::cli {
namespace {

const QString kFaultsUsage = QStringLiteral("Usage: velmora-cli faults [--json]\n"
                                            "       velmora-cli faults clear\n");

// The e-stop warning's window on a terminal: the text it would show is kept for the error
// output.
class WarningText final : public machine::EStopWarningWindow {
public:
    void CreateWindow() override {}
    void SetWindowText(const QString& text) override { text_ = text; }
    void ShowWindow() override {}
    void DestroyWindow() override { text_.clear(); }
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// Success needs three things in turn: a readable status, a clearing that is not refused, and a
// later status without faults.
int Clear(link::LinkContext& link, QTextStream& out, QTextStream& err) {
    const std::optional<link::MachineStatus> before = ReadMachineStatus(link);
    if (!before) {
        err << "the status could not be read from the controller\n";
        return kExitFailed;
    }
    WarningText window;
    machine::EStopWarning warning(window);
    config::ParameterStore store;
    machine::LinkCommandPort port(link, store);
    // The e-stop bytes come from the status just read, so the refusal is judged on the machine's
    // present state.
    const machine::EStopBytes estops{before->pendantEStop, before->chassisEStop,
                                     before->softwareEStop, before->estopAux};
    if (!machine::ClearFaults(estops, warning, port)) {
        // A warning still shown means the e-stop rules refused and the window holds their reason.
        // Otherwise the refusal is put down to the controller.
        err << (warning.IsShown() ? window.Text()
                                  : QStringLiteral("the controller refused to clear the faults"))
            << "\n";
        return kExitFailed;
    }
    // An accepted command does not prove that the faults are gone, so the status is read again and
    // printed even when a fault remains.
    const std::optional<link::MachineStatus> after = ReadMachineStatus(link);
    if (!after) {
        err << "the status could not be read from the controller after clearing\n";
        return kExitFailed;
    }
    out << FaultsText(*after);
    if (AnyFault(*after)) {
        err << "a fault remains after clearing\n";
        return kExitFailed;
    }
    out << "Faults cleared.\n";
    return kExitOk;
}

} // namespace

int RunFaultsCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                     const LinkProvider& connect) {
    // The whole argument list is compared, so "clear --json" matches neither form and gets the
    // usage text. An empty list is the plain text form.
    const bool clear = args == QStringList{QStringLiteral("clear")};
    const bool json = args == QStringList{QStringLiteral("--json")};
    if (!clear && !json && !args.isEmpty()) {
        err << kFaultsUsage;
        return kExitUsage;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    if (clear) {
        return Clear(*link, out, err);
    }
    const std::optional<link::MachineStatus> status = ReadMachineStatus(*link);
    if (!status) {
        err << "the status could not be read from the controller\n";
        return kExitFailed;
    }
    if (json) {
        out << QJsonDocument(FaultsJson(*status)).toJson(QJsonDocument::Indented);
    } else {
        out << FaultsText(*status);
    }
    return kExitOk;
}

} // namespace velmora::cli
