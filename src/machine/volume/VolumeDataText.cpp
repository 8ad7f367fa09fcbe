#include "machine/volume/VolumeDataText.h"

#include <charconv>

namespace velmora::machine {

// std::to_chars writes what printf writes in the C locale (a negative zero included, which
// QString's own formatting drops) and never looks at the process's locale.
QString VolumeNumberText(double value) {
    std::array<char, 400> text{}; // room for the largest double with seven decimals
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 7);
    return QString::fromLatin1(text.data(), written.ptr - text.data());
}

VolumeDataTexts FormatVolumeData(const records::VolumeData& volume,
                                 const records::LeadCalibration& leads) {
    VolumeDataTexts texts;
    for (std::size_t axis = 0; axis < texts.size(); ++axis) {
        const std::array<double, 4>& g = volume.millimetres[axis];
        texts[axis] = {
            {VolumeNumberText(g[1]), VolumeNumberText(g[0])},
            {VolumeNumberText(g[3]), VolumeNumberText(g[2])},
            {VolumeNumberText(leads.nominal[axis]), VolumeNumberText(leads.calibrated[axis])},
        };
    }
    return texts;
}

} // namespace velmora::machine
