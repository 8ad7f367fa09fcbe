// The Volume Data dialog's texts: which limit or lead stands in which edit, and the "%.7f" form
// whatever the user's locale.

#include "machine/volume/VolumeDataText.h"

#include <QLocale>
#include <cstdio>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

std::string CFormat(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.7f", value);
    return text;
}

TEST(VolumeDataText, NumbersFollowCFixedSevenDigitsWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (double value : {0.0, -0.0, 1.0, -1.5, 0.12345675, 123.456789012, -300.00000005, 1e-8,
                         -1e-8, 2.5e9, 1234567.0, -1.7976931348623157e308}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(VolumeNumberText(value).toStdString(), CFormat(value));
    }
    QLocale::setDefault(before);
}

TEST(VolumeDataText, RowsShowTheSecondLimitFirstAndNominalBeforeCalibrated) {
    records::VolumeData volume;
    // G[k] of axis a = 100 a + k + 0.5, so every edit tells which value it shows.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t k = 0; k < 4; ++k) {
            volume.millimetres[axis][k] =
                100.0 * static_cast<double>(axis) + static_cast<double>(k) + 0.5;
        }
    }
    volume.counts[0] = {9, 9, 9, 9}; // the counts layout is never shown
    records::LeadCalibration leads;
    leads.nominal = {1.0F, 2.0F, 5.0F};
    leads.calibrated = {1.0001F, 1.9998F, 4.9F};
    leads.inUse = {7.0F, 7.0F, 7.0F};

    const VolumeDataTexts texts = FormatVolumeData(volume, leads);
    const VolumeDataTexts expected = {{
        {{"1.5000000", "0.5000000"}, {"3.5000000", "2.5000000"}, {"1.0000000", "1.0001000"}},
        {{"101.5000000", "100.5000000"},
         {"103.5000000", "102.5000000"},
         {"2.0000000", "1.9998000"}},
        {{"201.5000000", "200.5000000"},
         {"203.5000000", "202.5000000"},
         {"5.0000000", "4.9000001"}},
    }};
    EXPECT_EQ(texts, expected);
}

} // namespace
} // namespace velmora::machine
