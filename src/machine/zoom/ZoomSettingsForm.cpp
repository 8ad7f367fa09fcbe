/*
 * Keeps the values as read beside an edited copy; EditEnded changes the copy and the row mask
 * together, once RowEditable allows it.
 */
#include "machine/zoom/ZoomSettingsForm.h"

#include "link/records/ZoomParamFields.h"

namespace velmora::machine {

ZoomSettingsForm::ZoomSettingsForm(const records::ZoomParams& values, bool engineeringAccess)
    : last_(values), values_(values), editable_(engineeringAccess) {}

bool ZoomSettingsForm::RowEditable(std::size_t index) const {
    // The index is tested before the table is read, so an index out of range never reaches it.
    return editable_ && index < records::ZoomParams::kCount &&
           !records::kZoomParamFields[index].readOnly;
}

void ZoomSettingsForm::EditEnded(std::size_t index, const records::ZoomParams& shown) {
    if (!RowEditable(index)) {
        return;
    }
    values_ = shown;
    changedRows_ |= 1U << index;
}

} // namespace velmora::machine
