#pragma once

#include "DialogAnswers.h"
#include "app/CMainFrame.h"
#include "config/ParameterSet.h"
#include "config/ParameterStore.h"
#include "link/LinkContext.h"
#include "sim/SimClock.h"
#include "sim/SimulatedMachine.h"

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace velmora::test {

// The window on the in-process simulated controller, whose clock the rig steps while it waits.
class GuiRig {
public:
    GuiRig();
    ~GuiRig();

    // Steps the machine clock and the event loop until done() or the limit of real time.
    bool WaitFor(const std::function<bool()>& done, int limitMs = 8000);
    // Connected, first status handled and the machine Idle.
    bool WaitIdle();
    void Run(int realMs);

    // The blocks the simulated controller holds live and in flash.
    config::ParameterSet LiveBlocks();
    config::ParameterSet FlashBlocks();

    std::shared_ptr<sim::SteppedClock> clock = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine;
    std::unique_ptr<link::LinkContext> link;
    config::ParameterStore store;
    std::unique_ptr<app::CMainFrame> frame;
};

// Types password into the password dialog that the next command opens.
[[nodiscard]] std::unique_ptr<QTimer> AnswerPassword(const QString& password);

inline const QString kEngineeringPassword = QStringLiteral("velmora-engineering");
inline const QString kUnsafePassword = QStringLiteral("velmora-unsafe-mode");

} // namespace velmora::test
