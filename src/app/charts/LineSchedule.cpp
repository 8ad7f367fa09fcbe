/*
 * Turns line changes and returning pictures into the chart's next step by comparing three version
 * numbers under two waiting flags.
 */
#include "app/charts/LineSchedule.h"

namespace velmora::charts {

LineSchedule::Step LineSchedule::Changed(bool shown) {
    ++version_;
    if (!shown) {
        return MayReplot() ? Step::Replot : Step::None;
    }
    if (preparing_) {
        return Step::None;
    }
    preparing_ = true;
    return Step::Prepare;
}

void LineSchedule::Sent() {
    sent_ = version_;
    awaiting_ = true;
}

LineSchedule::Arrival LineSchedule::PictureArrived(std::uint64_t version) {
    if (version != sent_) {
        return Arrival::Older;
    }
    awaiting_ = false;
    // When a replot has already drawn this version, shown_ equals it and the picture adds nothing.
    return !preparing_ && version != shown_ ? Arrival::Replot : Arrival::Drawn;
}

bool LineSchedule::Late() {
    awaiting_ = false;
    return !preparing_;
}

} // namespace velmora::charts
