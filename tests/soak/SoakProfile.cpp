/*
 * Reads the soak's settings from the environment and derives from them when an area stops and how
 * each scenario is seeded. FromEnvironment fills the profile once; the other methods only read it,
 * so an area and index give the same seed for the same run seed.
 */
#include "soak/SoakProfile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>
#include <QtGlobal>
#include <random>

namespace velmora::soak {

namespace {

constexpr int kAreas = 4;
constexpr std::chrono::seconds kDefaultLongRun{600};

// An unset variable or text that is not a whole number gives no value, and the caller's default
// applies.
std::optional<long long> NumberFromEnvironment(const char* name) {
    bool ok = false;
    const long long value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

SoakProfile SoakProfile::FromEnvironment() {
    SoakProfile profile;
    profile.longRun_ = qEnvironmentVariable("VELMORA_SOAK") == QLatin1String("long");
    const std::optional<long long> seed = NumberFromEnvironment("VELMORA_SOAK_SEED");
    if (seed) {
        profile.seed_ = static_cast<std::uint32_t>(*seed);
    } else {
        // Drawn once, so that every area of the run shares it.
        static const std::uint32_t drawn = std::random_device{}();
        profile.seed_ = profile.longRun_ ? drawn : kShortSeed;
    }
    profile.scenarios_ = kShortScenarios;
    const std::optional<long long> seconds = NumberFromEnvironment("VELMORA_SOAK_SECONDS");
    // Whole seconds, rounded down: the default 600 gives each area 150 s, and 10 gives 2 s.
    profile.perArea_ = std::chrono::seconds(
        seconds && *seconds > 0 ? *seconds / kAreas : kDefaultLongRun.count() / kAreas);
    const std::optional<long long> only = NumberFromEnvironment("VELMORA_SOAK_SCENARIO");
    if (only && *only >= 0) {
        profile.only_ = static_cast<int>(*only);
    }
    return profile;
}

bool SoakProfile::Done(int index, std::chrono::steady_clock::time_point started) const {
    // A chosen scenario comes before both limits, so one with a high index is still reached after
    // the short count or the time would have ended the area.
    if (only_) {
        return index > *only_;
    }
    if (longRun_) {
        return std::chrono::steady_clock::now() - started >= perArea_;
    }
    return index >= scenarios_;
}

std::uint32_t SoakProfile::ScenarioSeed(const std::string& area, int index) const {
    QByteArray key = QByteArray::fromStdString(area);
    // The colon keeps seed 1 with index 23 apart from seed 12 with index 3. A fixed digest read in
    // a fixed byte order repeats the seed on any platform, which std::hash does not promise.
    key += QByteArray::number(seed_) + ':' + QByteArray::number(index);
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    return qFromLittleEndian<quint32>(digest.constData());
}

std::string SoakProfile::RepeatHint(const std::string& area, int index) const {
    return "seed " + std::to_string(seed_) + ", " + area + " scenario " + std::to_string(index) +
           " (repeat: VELMORA_SOAK_SEED=" + std::to_string(seed_) +
           " VELMORA_SOAK_SCENARIO=" + std::to_string(index) +
           (longRun_ ? " VELMORA_SOAK=long" : "") + ")";
}

std::string SoakProfile::Describe() const {
    return std::string(longRun_ ? "long" : "short") + " profile, seed " + std::to_string(seed_);
}

} // namespace velmora::soak
