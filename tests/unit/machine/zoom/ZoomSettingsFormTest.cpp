// The zoom settings grid's rules: which rows an edit may touch, the mask of edited rows and the
// values taken from the whole Value column.
#include "machine/zoom/ZoomSettingsForm.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using Z = records::ZoomParams;

TEST(ZoomSettingsForm, EditsOfWritableRowsMarkTheirBitAndTakeTheWholeColumn) {
    records::ZoomParams read;
    read.values.fill(1.0F);
    ZoomSettingsForm form(read, true);
    EXPECT_EQ(form.ChangedRows(), 0U);

    records::ZoomParams shown = read;
    shown.values[Z::VelKp] = 0.0F; // letters typed: the grid reads them as 0
    shown.values[Z::SettleWindow] = 0.5F;
    form.EditEnded(Z::VelKp, shown);
    EXPECT_EQ(form.ChangedRows(), 1U << Z::VelKp);
    EXPECT_EQ(form.Values(), shown);
    EXPECT_EQ(form.LastValues(), read);

    form.EditEnded(Z::SettleWindow, shown);
    EXPECT_EQ(form.ChangedRows(), (1U << Z::VelKp) | (1U << Z::SettleWindow));
}

TEST(ZoomSettingsForm, ReadOnlyRowsAndAGridWithoutAccessStayUnchanged) {
    records::ZoomParams read;
    records::ZoomParams shown;
    shown.values.fill(3.0F);
    struct Case {
        bool access;
        std::size_t row;
    };
    const Case cases[] = {{true, Z::MechPosLimit},
                          {true, Z::MechNegLimit},
                          {true, Z::kCount},
                          {false, Z::RatedVoltage}};
    for (const Case& c : cases) {
        ZoomSettingsForm form(read, c.access);
        EXPECT_FALSE(form.RowEditable(c.row)) << c.access << " " << c.row;
        form.EditEnded(c.row, shown);
        EXPECT_EQ(form.ChangedRows(), 0U) << c.access << " " << c.row;
        EXPECT_EQ(form.Values(), read) << c.access << " " << c.row;
    }
}

} // namespace
} // namespace velmora::machine
