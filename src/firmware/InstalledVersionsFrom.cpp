/*
 * Copies the decoded replies field by field into the one structure that the comparison reads,
 * without talking to the controller.
 */
#include "firmware/InstalledVersionsFrom.h"

namespace velmora::firmware {

namespace {

ComponentVersion From(const records::FirmwareVersion& version) {
    return {version.major, version.minor, version.build};
}

} // namespace

InstalledVersions
InstalledVersionsFrom(const records::VersionRecord& versions, const config::SnModelParams& snModel,
                      const std::array<std::optional<records::LightModuleReply>, 4>& lights) {
    InstalledVersions installed;
    installed.lbApplication = From(versions.lbApplication);
    installed.lbFpga = From(versions.lbFpga);
    installed.zbDsp = From(versions.zbDsp);
    installed.zbFpga = From(versions.zbFpga);
    installed.platen = From(versions.platen);
    // The ZB and platen versions above are copied whether or not the parts are there, so these
    // flags must be checked before those versions are used.
    installed.zbPresent = versions.zbPresent;
    installed.platenPresent = versions.platenPresent;
    for (std::size_t channel = 0; channel < lights.size(); ++channel) {
        // An empty reply leaves the slot at its defaults, with present false. The slot index stays
        // the channel number, so a gap does not shift later modules.
        if (const auto& reply = lights[channel]) {
            installed.lights[channel] = {reply->present, reply->lightModel, From(reply->version)};
        }
    }
    installed.modelType = snModel.modelType;
    // Element 0 is the major number and element 1 the minor.
    installed.parameterSetMajor = snModel.parameterSetVersion[0];
    installed.parameterSetMinor = snModel.parameterSetVersion[1];
    return installed;
}

} // namespace velmora::firmware
