/*
 * Queries the controller in a fixed sequence and passes the decoded replies to
 * InstalledVersionsFrom. The version record and the SN/model block are required, while light
 * modules are optional and their failures leave error untouched.
 */
#include "firmware/InstalledVersionsReader.h"

#include "firmware/InstalledVersionsFrom.h"
#include "link/Commands.h"

namespace velmora::firmware {

std::optional<InstalledVersions> ReadInstalledVersions(link::LinkContext& link, QString& error) {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    // The status byte is looked at only after the command succeeded; until then the buffer holds
    // just its zeros.
    if (!link::CMD_READ_VERSIONS(link, reply) || reply[3] != link::kStatusAccepted) {
        error = QStringLiteral("the controller did not report its versions");
        return std::nullopt;
    }
    // Decoded here because the light-module reads below reuse the buffer. The fixed-size span
    // compiles only while the reply buffer and the record have the same size.
    const auto versions = records::DecodeVersionRecord(
        std::span<const std::uint8_t, records::VersionRecord::kSize>(reply));

    std::array<std::uint8_t, config::SnModelParams::kSize> snBytes{};
    static_assert(config::SnModelParams::kSize == link::kSnModelParamsSize);
    if (!link::CMD_READ_SN_MODEL(link, snBytes)) {
        error = QStringLiteral("the controller did not send its SN/model block");
        return std::nullopt;
    }
    const auto snModel = config::DecodeRecord<config::SnModelParams>(snBytes);

    std::array<std::optional<records::LightModuleReply>, 4> lights{};
    for (std::uint8_t channel = 0; channel < lights.size(); ++channel) {
        if (!link::CMD_READ_LIGHT_MODULES(link, channel, reply)) {
            // A failed command ends the loop, whereas a refused one skips just its channel. If
            // channel 1 refuses and channel 2 fails, channel 0 is kept and channels 1 to 3 stay
            // empty.
            break;
        }
        if (reply[3] != link::kStatusAccepted) {
            continue; // a refused reply says nothing about the module
        }
        lights[channel] = records::DecodeLightModuleReply(
            std::span<const std::uint8_t, records::LightModuleReply::kSize>(reply));
    }
    return InstalledVersionsFrom(versions, snModel, lights);
}

} // namespace velmora::firmware
