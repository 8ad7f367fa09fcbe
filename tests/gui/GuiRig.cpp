/*
 * Runs the main window against a simulated controller in the same process and moves simulated time
 * forward while a test waits. WaitFor does the stepping: it advances the clock, lets Qt handle
 * events and sleeps briefly until a condition holds, and both Run and WaitIdle rest on it. The
 * block readers decode the controller's memory directly, so a test can compare it with what the
 * window shows. A password answer has to be set up before the command that opens the dialog.
 */
#include "GuiRig.h"

#include "app/dialogs/CPasswordDlg.h"
#include "config/BlockEnvelope.h"
#include "config/Record.h"
#include "sim/SimBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace velmora::test {

namespace {

// A pass of WaitFor takes at least 2 ms of real time, so simulated time runs at most about ten
// times faster: 100 passes make 2 s.
constexpr auto kStep = std::chrono::milliseconds(20);

config::ParameterSet BlocksOf(sim::SimulatedMachine& machine, bool live) {
    return machine.WithController([live](sim::Controller& controller) {
        const sim::FlashImage& flash = controller.Flash();
        config::ParameterSet set;
        const auto payload = [&](config::BlockKind kind) -> std::span<const std::uint8_t> {
            // Each block starts with an envelope that is not part of the record. The span points
            // into the flash image, so decoding is finished inside the callback.
            return (live ? flash.Live(kind) : flash.Flash(kind)).subspan(config::kEnvelopeSize);
        };
        set.snModel = config::DecodeRecord<config::SnModelParams>(
            payload(config::BlockKind::SnModel).first<config::SnModelParams::kSize>());
        set.define = config::DecodeAxisSet<config::AxisDefineParams>(
            payload(config::BlockKind::Define)
                .first<config::kAxisSetSize<config::AxisDefineParams>>());
        set.tuning = config::DecodeAxisSet<config::AxisTuningParams>(
            payload(config::BlockKind::Tuning)
                .first<config::kAxisSetSize<config::AxisTuningParams>>());
        set.accessory = config::DecodeRecord<config::AccessoryParams>(
            payload(config::BlockKind::Accessory).first<config::AccessoryParams::kSize>());
        return set;
    });
}

} // namespace

GuiRig::GuiRig()
    : machine(std::make_shared<sim::SimulatedMachine>(clock)),
      link(std::make_unique<link::LinkContext>(sim::MakeSimBackend(machine))),
      frame(std::make_unique<app::CMainFrame>(*link, store)) {
    QStandardPaths::setTestModeEnabled(true);
    frame->resize(1100, 720);
    frame->show();
    frame->Start();
}

GuiRig::~GuiRig() {
    // The window was built on the link and the store, so it is shut down and destroyed while both
    // still exist.
    frame->ShutDown();
    frame.reset();
}

bool GuiRig::WaitFor(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The limit counts real time, not simulated time. The condition is tested first, so one
        // that already holds returns true without a step.
        if (timer.elapsed() > limitMs) {
            return false;
        }
        clock->Advance(kStep);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void GuiRig::Run(int realMs) {
    // A condition that never holds uses up the whole limit, and the false result is expected.
    WaitFor([] { return false; }, realMs);
}

bool GuiRig::WaitIdle() {
    return WaitFor([this] {
        // The title belongs to the configuration view, so with another view on screen this times
        // out.
        return frame->State().LinkUp() && !frame->State().FirstStatusPending() &&
               frame->windowTitle() == QStringLiteral("Configuration (Machine Found!) : Idle");
    });
}

config::ParameterSet GuiRig::LiveBlocks() {
    return BlocksOf(*machine, true);
}

config::ParameterSet GuiRig::FlashBlocks() {
    return BlocksOf(*machine, false);
}

// The caller must keep the returned timer until the dialog is answered, because destroying a
// QTimer stops it.
std::unique_ptr<QTimer> AnswerPassword(const QString& password) {
    return AnswerNextDialog("velmora::app::CPasswordDlg", [password](QWidget* dialog) {
        auto* passwordDialog = static_cast<app::CPasswordDlg*>(dialog);
        passwordDialog->Field()->setText(password);
        passwordDialog->accept();
    });
}

} // namespace velmora::test
