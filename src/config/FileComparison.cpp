#include "config/FileComparison.h"

#include "config/ChangeReport.h"
#include "config/FieldText.h"

#include <array>

namespace velmora::config {
namespace {

QString FieldName(const QString& where, std::string_view name) {
    return QStringLiteral("%1 %2").arg(
        where, QLatin1String(name.data(), static_cast<qsizetype>(name.size())));
}

// Sets every field of record to a value no zeroed record holds.
template <class R> void Mark(R& record) {
    for (const FieldInfo<R>& field : R::Fields()) {
        std::visit(
            [&record](auto access) {
                auto& value = access(record);
                using V = std::remove_reference_t<decltype(value)>;
                if constexpr (std::is_same_v<V, Utf16Name>) {
                    SetNameText(value, u"?");
                } else {
                    value = V{1};
                }
            },
            field.access);
    }
}

// The reported fields whose text differs between the two reads, named where.
template <class R>
void AddUnset(QStringList& names, int& reported, const QString& where, const R& overZero,
              const R& overMarked) {
    for (const FieldInfo<R>& field : R::Fields()) {
        if (!field.reported) {
            continue;
        }
        ++reported;
        if (FieldText(field, overZero) != FieldText(field, overMarked)) {
            names << FieldName(where, field.name);
        }
    }
}

QString AxisName(std::size_t axis) {
    return QStringLiteral("%1-axis").arg(QLatin1Char("xyz"[axis]));
}

// A block's names, or the block's own name when none of its reported fields is carried.
void AddBlock(QStringList& names, const QString& block, const QStringList& unset, int reported) {
    if (unset.size() == reported) {
        names << block;
    } else {
        names << unset;
    }
}

} // namespace

QStringList FieldsNotCarried(const FileOverSet& file) {
    ParameterSet overZero;
    ParameterSet overMarked;
    Mark(overMarked.snModel);
    for (std::size_t axis = 0; axis < overMarked.define.size(); ++axis) {
        Mark(overMarked.define[axis]);
        Mark(overMarked.tuning[axis]);
    }
    Mark(overMarked.accessory);
    file(overZero);
    file(overMarked);

    QStringList names;
    QStringList unset;
    int reported = 0;
    AddUnset(unset, reported, QStringLiteral("sn-model"), overZero.snModel, overMarked.snModel);
    AddBlock(names, QStringLiteral("SN/model"), unset, reported);
    unset.clear();
    reported = 0;
    for (std::size_t axis = 0; axis < overMarked.define.size(); ++axis) {
        AddUnset(unset, reported, AxisName(axis), overZero.define[axis], overMarked.define[axis]);
    }
    AddBlock(names, QStringLiteral("define set"), unset, reported);
    unset.clear();
    reported = 0;
    for (std::size_t axis = 0; axis < overMarked.define.size(); ++axis) {
        AddUnset(unset, reported, AxisName(axis), overZero.tuning[axis], overMarked.tuning[axis]);
    }
    AddBlock(names, QStringLiteral("tuning set"), unset, reported);
    unset.clear();
    reported = 0;
    AddUnset(unset, reported, QStringLiteral("general"), overZero.accessory, overMarked.accessory);
    AddBlock(names, QStringLiteral("accessory"), unset, reported);
    return names;
}

FileComparison CompareFiles(const FileOverSet& first, const FileOverSet& second) {
    // Each file over the other: a field one of them lacks takes the other's value on both
    // sides and so compares equal.
    ParameterSet firstOverSecond;
    second(firstOverSecond);
    first(firstOverSecond);
    ParameterSet secondOverFirst;
    first(secondOverFirst);
    second(secondOverFirst);
    return {BuildChangeReport(firstOverSecond, secondOverFirst), FieldsNotCarried(first),
            FieldsNotCarried(second)};
}

} // namespace velmora::config
