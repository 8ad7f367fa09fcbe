/*
 * Walks a component and its children and fills in the name, identifier text, version texts, result
 * and default Allow flag of each. For a leaf, the installed version is looked up by tag, the
 * packaged one comes from its header, and the two are compared; the LB package recurses into its
 * children instead. The two tag switches must stay in step: a tag listed in only one of them would
 * have a real version compared against 0.0.0.
 */
#include "firmware/ComponentComparison.h"

#include "firmware/ComponentTags.h"

#include <algorithm>
#include <optional>

namespace velmora::firmware {

namespace {

// The installed version of a leaf, or nothing when the part is not on this machine.
std::optional<ComponentVersion> InstalledVersionOf(const ComponentHeader& header,
                                                   const InstalledVersions& installed) {
    switch (header.tag) {
    case tags::kFPGA:
        return installed.lbFpga;
    // The boot and LB images are measured against the application's version, because
    // InstalledVersions holds none of their own.
    case tags::kAPPL:
    case tags::kBOOT:
    case tags::kLbImage:
        return installed.lbApplication;
    case tags::kPFPG:
        return installed.zbPresent ? std::optional(installed.zbFpga) : std::nullopt;
    case tags::kPDSP:
        return installed.zbPresent ? std::optional(installed.zbDsp) : std::nullopt;
    case tags::kPLAT:
        return installed.platenPresent ? std::optional(installed.platen) : std::nullopt;
    case tags::kLITE: {
        const auto& lights = installed.lights;
        // The first present module of the packaged model decides. With that model on channels 1
        // and 3 at 1.0.0 and 1.2.0, the package is compared against 1.0.0.
        const auto* module = std::find_if(lights.begin(), lights.end(), [&](const auto& light) {
            return light.present && light.lightModel == header.identifier;
        });
        return module == lights.end() ? std::nullopt : std::optional(module->version);
    }
    case tags::kCONF:
        if (installed.modelType != header.identifier) {
            return std::nullopt;
        }
        // The installed parameter set has only two numbers, so the build is filled with 0.
        return ComponentVersion{installed.parameterSetMajor, installed.parameterSetMinor, 0};
    default:
        // 0.0.0 rather than nothing: such a part then compares Equal and stays allowed, while an
        // empty optional would make it NotPresent and keep it out of the download.
        return ComponentVersion{};
    }
}

// Parts the controller does not version are compared as 0.0.0 against 0.0.0.
bool HasOwnVersion(std::uint32_t tag) {
    switch (tag) {
    case tags::kFPGA:
    case tags::kAPPL:
    case tags::kBOOT:
    case tags::kLbImage:
    case tags::kPFPG:
    case tags::kPDSP:
    case tags::kPLAT:
    case tags::kLITE:
    case tags::kCONF:
        return true;
    default:
        return false;
    }
}

ComparisonResult Compare(const std::optional<ComponentVersion>& installed,
                         const ComponentVersion& packaged) {
    // Must come first, since the comparisons below dereference the optional.
    if (!installed) {
        return ComparisonResult::NotPresent;
    }
    if (*installed == packaged) {
        return ComparisonResult::Equal;
    }
    return *installed < packaged ? ComparisonResult::Upgrade : ComparisonResult::Downgrade;
}

} // namespace

QString VersionText(const ComponentVersion& version) {
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.build);
}

QString ComparisonText(ComparisonResult result) {
    switch (result) {
    case ComparisonResult::Equal:
        return QStringLiteral("Equal");
    case ComparisonResult::Downgrade:
        return QStringLiteral("Downgrade");
    case ComparisonResult::Upgrade:
        return QStringLiteral("Upgrade");
    case ComparisonResult::NotPresent:
        // Leaves the switch so that a value outside the enumeration also ends in the text below.
        break;
    }
    return QStringLiteral("Not Present");
}

ComparisonResult CompareComponent(PackageComponent& component, const InstalledVersions& installed) {
    const ComponentHeader& header = component.header;
    component.name = ComponentDisplayName(header.tag, header.identifier);
    // Zero means no identifier and shows as empty text; 0x1A becomes "0x0000001a".
    component.identifierText =
        header.identifier == 0 ? QString()
                               : QStringLiteral("0x%1").arg(header.identifier, 8, 16, QChar(u'0'));
    // Cleared first because the LB package and parts that are not present never set one or both of
    // these, and a repeated comparison must not keep old texts.
    component.installedVersion.clear();
    component.packageVersion.clear();

    if (header.tag == tags::kP2LB) {
        // The LB package has no version of its own: it is as new as its newest part.
        component.result = ComparisonResult::NotPresent;
        for (auto& child : component.children) {
            // The recursive call fills the child as well as returning its result. std::max
            // compares enumerator values, so reordering ComparisonResult changes what a mixed
            // package shows.
            component.result = std::max(component.result, CompareComponent(child, installed));
        }
    } else {
        const ComponentVersion packaged =
            HasOwnVersion(header.tag) ? header.version : ComponentVersion{};
        const auto installedVersion = InstalledVersionOf(header, installed);
        component.result = Compare(installedVersion, packaged);
        component.packageVersion = VersionText(packaged);
        if (installedVersion) {
            component.installedVersion = VersionText(*installedVersion);
        }
    }
    component.comparisonText = ComparisonText(component.result);
    component.allow = component.result != ComparisonResult::NotPresent;
    return component.result;
}

} // namespace velmora::firmware
