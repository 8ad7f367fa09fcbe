/*
 * Keeps each SPI channel's light range and channel values, and mirrors the selected module into
 * the screen struct that the view draws. ReadModules fills the module table and the drop-down
 * together, SelectModule opens the slider for one entry, and SliderMoved writes the position into
 * the checked channels and sends the result through the port. Check marks and slider belong to the
 * screen and start afresh with each selection, whereas the values belong to the module and survive
 * a change of selection.
 */
#include "machine/lights/LightsPresenter.h"

#include "machine/CommandPort.h"
#include "machine/lights/KnownLightName.h"

#include <algorithm>
#include <span>

namespace velmora::machine {

namespace {

// The controller's values are u32; the slider and the labels show them as signed ints, as the
// controller's own tools do.
int AsInt(std::uint32_t value) {
    // Values from 0x80000000 up come out negative: 0xFFFFFFFF shows as -1, and the cast in
    // SliderMoved turns -1 back into 0xFFFFFFFF.
    return static_cast<int>(static_cast<std::int32_t>(value));
}

QString ChooseModuleTip() {
    return QStringLiteral("Choose a light module in the drop-down to set its channels.");
}

} // namespace

LightsPresenter::LightsPresenter(CommandPort& port) : port_(port) {
    Reset();
}

const std::array<std::uint32_t, kLightValuesPerModule>&
LightsPresenter::Values(std::size_t spiChannel) const {
    // at() throws std::out_of_range for a channel of 4 or more.
    return modules_.at(spiChannel).values;
}

std::size_t LightsPresenter::ChannelCount() const {
    // The count comes from the controller and may exceed the arrays: a reported 64 is cut to 40.
    // Fills and spans sized by it rely on this limit.
    return std::min<std::size_t>(modules_[selected_].channelCount, kLightValuesPerModule);
}

void LightsPresenter::Reset() {
    modules_ = {};
    selected_ = 0;
    screen_ = {};
    // A fresh screen_ holds empty label strings, so the zeros have to be filled in after it is
    // assigned.
    screen_.valueTexts.fill(QStringLiteral("0"));
    screen_.channelsWhy = ChooseModuleTip();
}

void LightsPresenter::ReadModules() {
    for (std::size_t s = 0; s < kLightSpiChannels; ++s) {
        const auto reply = port_.ReadLightModule(static_cast<std::uint8_t>(s));
        if (!reply) {
            // Stopping here keeps the drop-down index equal to the SPI channel; skipping one
            // failed read would shift the later entries.
            return; // later modules are not listed
        }
        Module& module = modules_[s];
        module.lightModel = reply->lightModel;
        module.channelCount = reply->channelCount;
        module.lowestValue = reply->lowestValue;
        module.highestValue = reply->highestValue;
        const std::size_t count = std::min<std::size_t>(reply->channelCount, kLightValuesPerModule);
        std::fill_n(module.values.begin(), count, reply->lowestValue);
        // The controller's text, then what the known-lights tables make of the model word.
        QString entry = QStringLiteral("Light %1: 0x%2").arg(s).arg(reply->lightModel, 0, 16);
        // An empty slot that answered is still listed, again so that index and SPI channel agree.
        if (!reply->present) {
            entry += QStringLiteral(" (no module)");
        } else if (const QString name = KnownLightName(reply->lightModel); !name.isEmpty()) {
            entry += QStringLiteral(" (%1)").arg(name);
        }
        // Entries are appended, so a second read without a Reset would list the modules twice.
        screen_.modules.append(entry);
    }
}

void LightsPresenter::Reload() {
    Reset();
    ReadModules();
}

// Check marks, values and the chosen entry stay as they are; SelectModule is what enables the
// controls again.
void LightsPresenter::LockChannels() {
    screen_.sliderEnabled = false;
    screen_.channelEnabled.fill(false);
    screen_.channelsWhy = ChooseModuleTip();
}

void LightsPresenter::SelectModule(int index) {
    if (index < 0 || index >= static_cast<int>(screen_.modules.size())) {
        return;
    }
    selected_ = static_cast<std::size_t>(index);
    screen_.moduleIndex = index;
    const Module& module = modules_[selected_];
    screen_.sliderEnabled = true;
    screen_.sliderMinimum = AsInt(module.lowestValue);
    screen_.sliderMaximum = AsInt(module.highestValue);
    screen_.sliderSingleStep = 1;
    // One page step spans the whole range: for 10 to 250 it is 240.
    screen_.sliderPageStep = AsInt(module.highestValue - module.lowestValue);
    // The slider starts at the lowest value even if the module's channels were set higher; the
    // labels show the stored values, and nothing is sent yet.
    screen_.sliderPosition = AsInt(module.lowestValue);
    screen_.sliderText = QString::number(screen_.sliderPosition);
    screen_.checked.fill(false);
    const std::size_t count = ChannelCount();
    for (std::size_t i = 0; i < kLightValuesPerModule; ++i) {
        screen_.channelEnabled[i] = i < count;
    }
    // With a single channel there is nothing to choose, so the slider works on it at once.
    if (count == 1) {
        screen_.checked[0] = true;
    }
    screen_.channelsWhy.clear();
    ShowValues();
}

void LightsPresenter::SliderMoved(int position) {
    screen_.sliderPosition = position;
    screen_.sliderText = QString::number(position);
    Module& module = modules_[selected_];
    for (std::size_t i = 0; i < kLightValuesPerModule; ++i) {
        if (screen_.checked[i]) {
            // Unchecked channels keep their values and are sent along unchanged.
            module.values[i] = static_cast<std::uint32_t>(position);
        }
    }
    ShowValues();
    if (module.channelCount > 0) {
        Send();
    }
}

void LightsPresenter::ChannelToggled(std::size_t channel, bool checked) {
    if (channel < kLightValuesPerModule) {
        screen_.checked[channel] = checked;
    }
}

void LightsPresenter::CheckFirst(bool checked) {
    std::fill_n(screen_.checked.begin(), ChannelCount(), checked);
}

void LightsPresenter::SelectAll() {
    CheckFirst(true);
}

void LightsPresenter::DeselectAll() {
    CheckFirst(false);
}

void LightsPresenter::TurnAllOff() {
    Module& module = modules_[selected_];
    // Off means the module's lowest value, which need not be 0, and it applies to channels whether
    // checked or not.
    module.values.fill(module.lowestValue);
    Send();
    screen_.sliderPosition = AsInt(module.lowestValue);
    screen_.sliderText = QString::number(screen_.sliderPosition);
    ShowValues();
}

void LightsPresenter::ShowValues() {
    const Module& module = modules_[selected_];
    const std::size_t count = ChannelCount();
    for (std::size_t i = 0; i < kLightValuesPerModule; ++i) {
        screen_.valueTexts[i] =
            i < count ? QString::number(AsInt(module.values[i])) : QStringLiteral("0");
    }
}

void LightsPresenter::Send() {
    const Module& module = modules_[selected_];
    port_.SetLights(static_cast<std::uint8_t>(selected_),
                    std::span<const std::uint32_t>(module.values).first(ChannelCount()));
}

} // namespace velmora::machine
