#pragma once

// The zoom settings grid's rules: the values as read and as edited, and the mask of the rows
// whose Value cell was edited. Only writable rows can be edited, and only with engineering
// access; every edit takes the whole Value column as the grid shows it, so the values handed
// back are exactly the texts on screen.

#include "link/records/ZoomParams.h"

#include <cstdint>

namespace velmora::machine {

class ZoomSettingsForm {
public:
    ZoomSettingsForm(const records::ZoomParams& values, bool engineeringAccess);

    // Whether the grid can be edited at all.
    bool Editable() const { return editable_; }
    // Whether the Value cell of parameter index can be edited.
    bool RowEditable(std::size_t index) const;
    const records::ZoomParams& LastValues() const { return last_; }
    const records::ZoomParams& Values() const { return values_; }
    // Bit k: parameter k was edited.
    std::uint32_t ChangedRows() const { return changedRows_; }

    // An in-place edit of parameter index ended; shown is the Value column as read back from
    // the grid (text that is not a number reads as 0). Edits of rows that cannot be edited
    // change nothing.
    void EditEnded(std::size_t index, const records::ZoomParams& shown);

private:
    records::ZoomParams last_;
    records::ZoomParams values_;
    std::uint32_t changedRows_ = 0;
    bool editable_;
};

} // namespace velmora::machine
