/*
 * Builds the default records and packs parameter records into versioned envelopes. The Factory
 * functions take no input and return fresh values, so a caller can alter its result without
 * touching the defaults. The Wrap functions take whatever record they are given, not just a
 * factory one, turn it into bytes and share one helper that adds the envelope. Lights are made in
 * two steps: LightModel packs the identifier, and MakeLightModule builds the module's reply from
 * it.
 */
#include "sim/FactoryConfiguration.h"

#include "config/BlockEnvelope.h"

namespace velmora::sim {
namespace {

// N follows from the payload's type, so the buffer is already sized for envelope plus payload when
// WrapBlock writes into it.
template <std::size_t N>
std::vector<std::uint8_t> Wrap(std::uint32_t version, const std::array<std::uint8_t, N>& payload) {
    std::vector<std::uint8_t> wrapped(config::kEnvelopeSize + N);
    config::WrapBlock(version, payload, wrapped);
    return wrapped;
}

} // namespace

config::SnModelParams FactorySnModel() {
    config::SnModelParams p;
    config::SetNameText(p.serialNumber, u"SIM-000123");
    config::SetNameText(p.machineName, u"TR Series");
    config::SetNameText(p.modelName, u"TR-22");
    p.modelType = 22;
    p.setDate = 1735689600; // 2025-01-01
    p.expireDate = 0;
    p.isEngineeringModel = 0;
    p.parameterSetVersion = {3, 1};
    return p;
}

config::AxisSet<config::AxisDefineParams> FactoryDefineSet() {
    config::AxisSet<config::AxisDefineParams> set;
    // Indexed by axis. The third axis gets half the speed and half the acceleration, so the ramp
    // to full speed, jerk aside, is the same for each: 200 / 1000 = 100 / 500 = 0.2 s.
    constexpr std::array<float, 3> kSpeed{200.0F, 200.0F, 100.0F};
    constexpr std::array<float, 3> kAccel{1000.0F, 1000.0F, 500.0F};
    for (std::size_t axis = 0; axis < set.size(); ++axis) {
        config::AxisDefineParams& d = set[axis];
        d.uiPWMDutyMax = 95;
        d.uiPWMDutyMin = 5;
        d.fMotorMaxSpeed = 3000.0F;
        d.fAmplifierCurrentLimit = 4.0F;
        d.fPhysAccLimitDeprecated = 2000.0F;
        d.fTrajSpeedLimit = kSpeed[axis];
        d.fTrajAccDecLimit = kAccel[axis];
        d.fTrajJerkLimit = 10000.0F;
        d.fTrajJerkLimitFast = 20000.0F;
        d.fMechanicalLead = axis == 2 ? 2.0F : 5.0F;
        // Counts per mm: 1 mm / 2000 = 0.5 µm.
        d.uiLinearResolution = 2000; // 0.5 µm scale
        d.uiRotaryResolution = 4000;
        d.fLinPosMargin = 1.0F;
        d.fLinNegMargin = 1.0F;
        d.uiOverCurrentTime = 500;
        d.uiSyncErrWindow = 400;
        d.fVolumeFindVelocity = 20.0F;
    }
    return set;
}

config::AxisSet<config::AxisTuningParams> FactoryTuningSet() {
    config::AxisSet<config::AxisTuningParams> set;
    for (config::AxisTuningParams& t : set) {
        t.fVelKp = 40.0F;
        t.fVelKi = 20.0F;
        t.fPosKp = 8.0F;
        t.fPosKi = 2.0F;
        t.fKvff = 1.0F;
        t.fKaff = 1.0F;
        t.fVelIntegSettleLimit = 2000.0F;
        t.fVelIntegLimit = 20000.0F;
        t.fPosIntegSettleLimit = 50.0F;
        t.fPosIntegLimit = 500.0F;
        // In linear scale counts: 4000 / 2000 per mm = 2 mm. Changing uiLinearResolution in the
        // define set changes this distance unless the count is scaled with it.
        t.uiFollowingErrWindow = 4000; // 2 mm
        t.uiLPFFreq = 400;
        t.uiSettleCountWindow = 4;
        t.uiSettleCycleWindow = 20;
        t.fPWMDutyOffsetNominal = 0.0F;
        t.fKdff = 0.0F;
    }
    return set;
}

config::AccessoryParams FactoryAccessory() {
    config::AccessoryParams a;
    // One entry per axis, the third at half the others; the rapid speeds below are five times
    // these.
    a.fJoystickTopSpeedNormal = {10.0F, 10.0F, 5.0F};
    a.fJoystickTopSpeedRapid = {50.0F, 50.0F, 25.0F};
    a.fSnapshotCaptureDelay = 0.05F;
    a.sTouchProbeParams.u32Type = 1;
    a.sTouchProbeParams.sPrbTP20 = {2.0F, 0.002F, 0.01F};
    a.sTouchProbeParams.sPrbTP200 = {1.0F, 0.001F, 0.005F};
    return a;
}

// The envelope carries the version of the block's layout, not the parameterSetVersion held in the
// record.
std::vector<std::uint8_t> WrapSnModel(const config::SnModelParams& params) {
    return Wrap(config::LayoutOf(config::BlockKind::SnModel).version, config::RecordBytes(params));
}

// The axes share one envelope: AxisSetBytes joins them into a single payload first.
std::vector<std::uint8_t> WrapDefineSet(const config::AxisSet<config::AxisDefineParams>& set) {
    return Wrap(config::LayoutOf(config::BlockKind::Define).version, config::AxisSetBytes(set));
}

std::vector<std::uint8_t> WrapTuningSet(const config::AxisSet<config::AxisTuningParams>& set) {
    return Wrap(config::LayoutOf(config::BlockKind::Tuning).version, config::AxisSetBytes(set));
}

std::vector<std::uint8_t> WrapAccessory(const config::AccessoryParams& params) {
    return Wrap(config::LayoutOf(config::BlockKind::Accessory).version,
                config::RecordBytes(params));
}

records::VersionRecord FactoryVersions() {
    records::VersionRecord v;
    v.softwareVersionName = QStringLiteral("RE2 Controller (simulated)");
    v.lbApplication = {3, 1, 120, 0};
    v.lbVersionParts = {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("120"),
                        QStringLiteral("g5e1c0d2")};
    v.lbBuildTime = 1733011200; // 2024-12-01
    v.lbFpgaBuilt = {2024, 11, 20, 14};
    v.zbDspBuilt = {2024, 11, 22, 9, 30, 12};
    v.zbFpgaBuilt = {2024, 10, 3, 16};
    v.zbDsp = {2, 6, 41, 0x3A7};
    v.platen = {1, 2, 7, 0x51};
    v.zbPresent = true;
    v.platenPresent = true;
    v.lbFpga = {4, 2, 18, 0x1F2E};
    v.zbFpga = {3, 0, 9, 0x0C41};
    v.lbPca = 10452;
    v.zbPca = 10461;
    // The platen is present yet has no PCA number, so kNoPca here does not mean that the platen is
    // absent.
    v.platenPca = records::VersionRecord::kNoPca;
    return v;
}

// Ringlight 0x9294, variant 1, gives 0x92940183: the low byte is 0x80 | 3. The operands are
// widened to unsigned 32 bits first, because an identifier of 0x8000 or more shifted as a signed
// int would run into the sign bit. The class is not masked, so its values must stay below 0x80 to
// keep clear of the released bit.
std::uint32_t LightModel(std::uint16_t uniqueId, std::uint8_t variant, LightClass lightClass) {
    return (std::uint32_t{uniqueId} << 16) | (std::uint32_t{variant} << 8) | 0x80U |
           static_cast<std::uint32_t>(lightClass);
}

records::LightModuleReply MakeLightModule(std::uint32_t lightModel, std::uint32_t channels) {
    records::LightModuleReply m;
    m.present = true;
    m.lightModel = lightModel;
    // Derived from the unique identifier alone, so variants share a number: 0x9294 is 37524, which
    // gives 9000 + 524 = 9524. Identifiers that differ by a multiple of 1000 also coincide.
    m.lightPca = 9000 + (lightModel >> 16) % 1000;
    m.channelCount = channels;
    m.lowestValue = 0;
    m.highestValue = 1000;
    m.version = {1, 4, 22, 0x9A1};
    return m;
}

std::array<std::optional<records::LightModuleReply>, 4> FactoryLights() {
    // The position in the array is the SPI channel, so the nullopt must stay: without it the
    // profile light would move to channel 2.
    return {MakeLightModule(LightModel(0x9294, 1, LightClass::Ringlight), 24),
            MakeLightModule(LightModel(0x9243, 1, LightClass::Coax), 1), std::nullopt,
            MakeLightModule(LightModel(0x9240, 2, LightClass::Profile), 1)};
}

records::ZoomParams FactoryZoomParams() {
    using Z = records::ZoomParams;
    records::ZoomParams p;
    p.values[Z::RatedVoltage] = 12.0F;
    p.values[Z::RatedCurrent] = 0.35F;
    p.values[Z::RatedVelocity] = 80.0F;
    p.values[Z::MaxVelocity] = 100.0F;
    p.values[Z::StallVoltage] = 9.0F;
    p.values[Z::GearRatio] = 64.0F;
    p.values[Z::EncoderLines] = 512.0F;
    p.values[Z::VelKp] = 0.8F;
    p.values[Z::VelKi] = 0.05F;
    p.values[Z::PosKp] = 6.0F;
    p.values[Z::PosKi] = 0.0F;
    // The limits nest: the soft range 5 to 95 lies inside the mechanical range 0 to 100, and the
    // initial position 10 lies inside the soft one. Keep that order when changing any of them.
    p.values[Z::SoftPosLimit] = 95.0F;
    p.values[Z::SoftNegLimit] = 5.0F;
    p.values[Z::MechPosLimit] = 100.0F;
    p.values[Z::MechNegLimit] = 0.0F;
    p.values[Z::InitialPosition] = 10.0F;
    p.values[Z::SettleWindow] = 0.02F;
    return p;
}

} // namespace velmora::sim
