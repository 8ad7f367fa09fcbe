/*
 * Checks and sorts the top-level components by their position in one array, which serves both as
 * the list of permitted tags and as the download order.
 */
#include "firmware/ComponentOrder.h"

#include "firmware/ComponentTags.h"

#include <algorithm>
#include <array>

namespace velmora::firmware {

namespace {

constexpr std::array kDownloadOrder{tags::kLITE, tags::kPFPG, tags::kPDSP, tags::kPLAT,
                                    tags::kP2LB};

std::size_t Rank(std::uint32_t tag) {
    // A tag that is not in the list gets the array's size, 5, which no listed tag can have.
    return static_cast<std::size_t>(std::find(kDownloadOrder.begin(), kDownloadOrder.end(), tag) -
                                    kDownloadOrder.begin());
}

} // namespace

bool OrderComponents(std::vector<PackageComponent>& components) {
    const bool allAllowed =
        std::all_of(components.begin(), components.end(), [](const PackageComponent& c) {
            return Rank(c.header.tag) < kDownloadOrder.size();
        });
    if (!allAllowed) {
        return false;
    }
    // The sort must be stable to keep equal tags in file order: PLAT, LITE, P2LB, LITE has ranks
    // 3, 0, 4, 0 and becomes LITE, LITE, PLAT, P2LB.
    std::stable_sort(components.begin(), components.end(),
                     [](const PackageComponent& a, const PackageComponent& b) {
                         return Rank(a.header.tag) < Rank(b.header.tag);
                     });
    return true;
}

} // namespace velmora::firmware
