/*
 * Builds the version text line by line in a fixed order: the LB board, the ZB board, the platen if
 * there is one, then the lights. All values come from the arguments, so the caller must have read
 * the versions and light replies beforehand. Blank lines separate the groups.
 */
#include "machine/configuration/VersionText.h"

#include <QDateTime>

namespace velmora::machine {

namespace {

// The marker for a missing PCA number is shown as 0, so a reader cannot tell it from a stored 0.
std::uint32_t PcaOrZero(std::uint32_t pca) {
    return pca == records::VersionRecord::kNoPca ? 0U : pca;
}

// The parts are printed without padding: {2024, 3, 7, 9} becomes "2024-3-7 9".
QString DateHour(const std::array<std::uint16_t, 4>& d) {
    return QStringLiteral("%1-%2-%3 %4").arg(d[0]).arg(d[1]).arg(d[2]).arg(d[3]);
}

} // namespace

QString BuildVersionText(const records::VersionRecord& v,
                         const std::array<std::uint16_t, 2>& parameterSetVersion,
                         std::span<const std::optional<records::LightModuleReply>> lights) {
    QString text;
    text += QStringLiteral("Software Version Name: %1\n").arg(v.softwareVersionName);
    text += QStringLiteral("AM3358 (P2-LB) version %1-%2-%3 (%4)\n")
                .arg(v.lbVersionParts[0], v.lbVersionParts[1], v.lbVersionParts[2],
                     v.lbVersionParts[3]);
    // This build time is a count of seconds since the epoch, so it can be converted to local time
    // and padded. The other build dates arrive as separate numbers and are printed unconverted.
    text += QStringLiteral("LB ARM Built: %1\n")
                .arg(QDateTime::fromSecsSinceEpoch(v.lbBuildTime)
                         .toLocalTime()
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text += QStringLiteral("LB FPGA Version: %1\n").arg(records::VersionDotted(v.lbFpga));
    text += QStringLiteral("LB FPGA Built: %1\n").arg(DateHour(v.lbFpgaBuilt));
    text += QStringLiteral("LB Parameter Set Version: %1.%2\n")
                .arg(parameterSetVersion[0])
                .arg(parameterSetVersion[1]);
    text += QStringLiteral("LB PCA: %1\n\n").arg(PcaOrZero(v.lbPca));
    text += QStringLiteral("ZB DSP Version: %1\n").arg(records::VersionDotted(v.zbDsp));
    const auto& dsp = v.zbDspBuilt;
    text += QStringLiteral("ZB DSP Built: %1-%2-%3 %4:%5:%6\n")
                .arg(dsp[0])
                .arg(dsp[1])
                .arg(dsp[2])
                .arg(dsp[3])
                .arg(dsp[4])
                .arg(dsp[5]);
    text += QStringLiteral("ZB FPGA Version: %1\n").arg(records::VersionDotted(v.zbFpga));
    text += QStringLiteral("ZB FPGA Built: %1\n").arg(DateHour(v.zbFpgaBuilt));
    text += QStringLiteral("ZB PCA: %1\n\n").arg(PcaOrZero(v.zbPca));
    // Without a platen both lines are left out, and the lights follow the ZB group directly.
    if (v.platenPresent) {
        text += QStringLiteral("Platen Version: %1\n").arg(records::VersionDotted(v.platen));
        text += QStringLiteral("Platen PCA: %1\n\n").arg(PcaOrZero(v.platenPca));
    }
    text += QStringLiteral("Lights:\n");
    for (std::size_t channel = 0; channel < lights.size(); ++channel) {
        // A failed read ends the list, while an absent module is only skipped. With channel 0
        // absent, 1 present, 2 failed and 3 present, only channel 1 is listed.
        if (!lights[channel]) {
            break;
        }
        const records::LightModuleReply& light = *lights[channel];
        if (!light.present) {
            continue;
        }
        text += QStringLiteral("\tSpi Chan %1\n").arg(channel);
        // Width 0 and base 16 give unpadded lowercase hex: 26 is shown as 0x1a.
        text += QStringLiteral("\t\tlightModel     0x%1    %2\n")
                    .arg(light.lightModel, 0, 16)
                    .arg(records::LightClassName(light.LightClass()));
        text +=
            QStringLiteral("\t\tlightNumberOfChannels    0x%1\n").arg(light.channelCount, 0, 16);
        text +=
            QStringLiteral("\t\tlightGitVersion %1\n").arg(records::VersionDotted(light.version));
        text += QStringLiteral("\t\tlightPCA       %1\n\n").arg(PcaOrZero(light.lightPca));
    }
    return text;
}

} // namespace velmora::machine
