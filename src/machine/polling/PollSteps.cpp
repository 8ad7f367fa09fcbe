/*
 * Builds the closures that a poll set runs on its timer thread. The three plain reads issue a
 * command and leave the reply to the link, while the light and platen steps collect their replies
 * and post them to the model. ConfigurationPollSteps combines both kinds and thins out the slower
 * ones with EveryNthTick.
 */
#include "machine/polling/PollSteps.h"

#include "link/Commands.h"
#include "link/records/VersionRecord.h"
#include "machine/model/ControllerModel.h"

namespace velmora::machine {

PollScheduler::Step ReadStatusStep(link::LinkContext& link) {
    return [&link] { link::CMD_READ_STATUS(link); };
}

PollScheduler::Step ReadTemperaturesStep(link::LinkContext& link) {
    return [&link] { link::CMD_READ_TEMP_SENSORS(link); };
}

PollScheduler::Step ReadAxisFeedbackStep(link::LinkContext& link) {
    return [&link] { link::CMD_READ_AXIS_FEEDBACK(link); };
}

PollScheduler::Step ReadLightModulesStep(link::LinkContext& link, ControllerModel& model) {
    return [&link, &model] {
        std::vector<LongReply> replies;
        replies.reserve(kLightChannels);
        for (std::size_t channel = 0; channel < kLightChannels; ++channel) {
            LongReply reply{};
            if (!link::CMD_READ_LIGHT_MODULES(link, static_cast<std::uint8_t>(channel), reply)) {
                // The replies read so far are still posted: a failure at channel 2 hands on two,
                // one at channel 0 an empty list.
                break;
            }
            replies.push_back(reply);
        }
        model.PostLightModuleReplies(std::move(replies));
    };
}

PollScheduler::Step PlatenCheckStep(link::LinkContext& link, ControllerModel& model) {
    return [&link, &model] {
        std::optional<LongReply> versions(std::in_place);
        if (!link::CMD_READ_VERSIONS(link, *versions)) {
            versions.reset();
        }
        std::optional<LongReply> identity;
        // The identity is read only for a platen the version record reports; the model decodes
        // both replies again on the UI thread, where they become typed data.
        if (versions && records::DecodeVersionRecord(*versions).platenPresent) {
            identity.emplace();
            if (!link::CMD_READ_PLATEN(link, link::PlatenSelector::Identity, *identity)) {
                identity.reset();
            }
        }
        // Posted whatever the reads returned: an absent reply means a failed read or, for the
        // identity, also one that was not tried.
        model.PostPlatenReplies(std::move(versions), std::move(identity));
    };
}

PollScheduler::Step EveryNthTick(int n, PollScheduler::Step step) {
    // The count lives in the closure and needs n above zero. With n = 10 the step runs on ticks 0,
    // 10 and 20; after a Resume the count goes on from where it stood, as the set keeps its step
    // list.
    return [n, step = std::move(step), tick = 0]() mutable {
        if (tick == 0) {
            step();
        }
        tick = (tick + 1) % n;
    };
}

std::vector<PollScheduler::Step> ConfigurationPollSteps(link::LinkContext& link,
                                                        ControllerModel& model) {
    // At 50 ms a tick the two slower steps run every 500 ms, both on the same tick and after the
    // status.
    return {ReadStatusStep(link),
            EveryNthTick(kConfigurationPresenceTicks, ReadLightModulesStep(link, model)),
            EveryNthTick(kConfigurationPresenceTicks, PlatenCheckStep(link, model))};
}

} // namespace velmora::machine
