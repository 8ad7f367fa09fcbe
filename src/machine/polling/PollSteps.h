#pragma once

// The periodic exchanges the views poll, as steps for the PollScheduler, and the poll sets of
// the views that exist. Each step exchanges on the calling (poll) thread and hands its reply on
// by posting: the status through the link's reply dispatcher, the synchronous reads through the
// controller model.

#include "machine/polling/PollScheduler.h"

#include <chrono>
#include <vector>

namespace velmora::link {
class LinkContext;
}

namespace velmora::machine {

class ControllerModel;

inline constexpr std::chrono::milliseconds kConfigurationPollPeriod{50};
inline constexpr int kConfigurationPresenceTicks = 10;

// CMD_READ_STATUS; the record arrives as WM_CTRL_STATUS.
PollScheduler::Step ReadStatusStep(link::LinkContext& link);
// CMD_READ_TEMP_SENSORS; the reply arrives as WM_CTRL_TEMP_SENSORS.
PollScheduler::Step ReadTemperaturesStep(link::LinkContext& link);
// CMD_READ_AXIS_FEEDBACK; the servo samples of the three axes arrive as WM_CTRL_AXIS_FEEDBACK.
PollScheduler::Step ReadAxisFeedbackStep(link::LinkContext& link);
// CMD_READ_LIGHT_MODULES for SPI channels 0 to 3, ending at the first failed read.
PollScheduler::Step ReadLightModulesStep(link::LinkContext& link, ControllerModel& model);
// The platen check's reads: the version record and, when it reports a platen, its identity.
PollScheduler::Step PlatenCheckStep(link::LinkContext& link, ControllerModel& model);

// step on the first tick and then on every n-th: a slow-changing read in a fast poll set.
// The count is the poll thread's alone.
PollScheduler::Step EveryNthTick(int n, PollScheduler::Step step);

// The Configuration view's tick: the status every tick; the light modules and the platen check,
// which change only when a module or a platen is plugged, on every tenth (each is five or six
// exchanges: read at the status's pace they were most of what an idle program cost).
std::vector<PollScheduler::Step> ConfigurationPollSteps(link::LinkContext& link,
                                                        ControllerModel& model);

} // namespace velmora::machine
