#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::machine {

class CommandPort;

inline constexpr std::size_t kLightSpiChannels = 4;
inline constexpr std::size_t kLightValuesPerModule = 40;

// What the Lights group of the Testing view draws, apart from what follows the connection (the
// drop-down and the four buttons are usable exactly while the view is connected).
struct LightsScreen {
    QStringList modules;  // the drop-down: "Light %d: 0x%lx" per module read, in SPI order
    int moduleIndex = -1; // the entry chosen; none after a read
    // The slider and its value label.
    bool sliderEnabled = false;
    int sliderMinimum = 0;
    int sliderMaximum = 0;
    int sliderSingleStep = 0;
    int sliderPageStep = 0;
    int sliderPosition = 0;
    QString sliderText = QStringLiteral("0");
    // Per channel: its check box, and whether box and value label can be used.
    std::array<bool, kLightValuesPerModule> checked{};
    std::array<bool, kLightValuesPerModule> channelEnabled{};
    std::array<QString, kLightValuesPerModule> valueTexts;
    // Why the slider and the channels are greyed while connected (empty when they are not).
    QString channelsWhy;
};

// The Lights group's rules: the modules read from the controller, the selected module's channel
// values, and what the slider and buttons send. A module's values go out whole with every
// change, so the controller always holds what the labels show.
class LightsPresenter {
public:
    explicit LightsPresenter(CommandPort& port);

    const LightsScreen& Screen() const { return screen_; }
    // The SPI channel the slider and buttons act on.
    std::size_t SelectedChannel() const { return selected_; }
    // The values last set for a module (all 40, whether it has that many channels or not).
    const std::array<std::uint32_t, kLightValuesPerModule>& Values(std::size_t spiChannel) const;

    // Empties the drop-down and zeroes every module's state.
    void Reset();
    // Reads the modules on SPI channels 0 to 3 in turn, up to the first read that fails.
    void ReadModules();
    // "Reload Lights": reset, then read again.
    void Reload();
    // The view's menu rules ran (connect, disconnect, a machine state change that turns the
    // connected-only menu items on or off): the slider and channels wait for a new selection.
    void LockChannels();

    // A selection in the drop-down (index = SPI channel, modules are listed in order).
    void SelectModule(int index);
    // Every movement of the slider.
    void SliderMoved(int position);
    void ChannelToggled(std::size_t channel, bool checked);
    void SelectAll();
    void DeselectAll();
    void TurnAllOff();

private:
    struct Module {
        std::uint32_t lightModel = 0;
        std::uint32_t channelCount = 0;
        std::uint32_t lowestValue = 0;
        std::uint32_t highestValue = 0;
        std::array<std::uint32_t, kLightValuesPerModule> values{};
    };

    void CheckFirst(bool checked);
    void ShowValues();
    void Send();
    std::size_t ChannelCount() const;

    CommandPort& port_;
    std::array<Module, kLightSpiChannels> modules_{};
    std::size_t selected_ = 0;
    LightsScreen screen_;
};

} // namespace velmora::machine
