#pragma once

// The six loop gains of an axis as the files and the run table name them: the velocity loop's
// Kvp and Kvi, the position loop's Kpp and Kpi, and the feed-forwards Kvff and Kaff.

#include <QString>

namespace velmora::machine {

struct LoopGains {
    float kvp = 0.0F;
    float kvi = 0.0F;
    float kpp = 0.0F;
    float kpi = 0.0F;
    float kvff = 0.0F;
    float kaff = 0.0F;

    bool operator==(const LoopGains&) const = default;
};

// The shortest text that reads back as the same float ("160", "0.5", "1e-05"), in the C locale.
QString ShortestText(float value);

// "Kvp 160 Kvi 0.5 Kpp 40 Kpi 0 Kvff 0 Kaff 0".
QString LoopGainsText(const LoopGains& gains);

} // namespace velmora::machine
