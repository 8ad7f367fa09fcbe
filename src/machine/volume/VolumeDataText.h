#pragma once

// The texts of the Volume Data dialog: per axis three rows of two values, each as "%.7f".

#include "link/records/LeadCalibration.h"
#include "link/records/VolumeData.h"

#include <QString>
#include <array>

namespace velmora::machine {

// One row's two edits, in the order they stand left and right of the "~".
using VolumeRowTexts = std::array<QString, 2>;

struct VolumeAxisTexts {
    VolumeRowTexts physical; // physical limits: G[1], then G[0]
    VolumeRowTexts software; // software limits: G[3], then G[2]
    VolumeRowTexts lead;     // lead: nominal, then calibrated (mm/rev)

    bool operator==(const VolumeAxisTexts&) const = default;
};

using VolumeDataTexts = std::array<VolumeAxisTexts, 3>;

// "%.7f" in the C locale, whatever the user's locale.
QString VolumeNumberText(double value);

// volume holds its limits in millimetres (ControllerState::VolumeData).
VolumeDataTexts FormatVolumeData(const records::VolumeData& volume,
                                 const records::LeadCalibration& leads);

} // namespace velmora::machine
