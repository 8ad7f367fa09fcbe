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

// The reported fields a file does not carry, block by block (SN/model, define set, tuning set,
// accessory), with the number of reported fields of each block.
struct Uncarried {
    std::array<QStringList, 4> names;
    std::array<int, 4> reported{};
};

const std::array<QString, 4>& BlockNames() {
    static const std::array<QString, 4> names = {
        QStringLiteral("SN/model"), QStringLiteral("define set"), QStringLiteral("tuning set"),
        QStringLiteral("accessory")};
    return names;
}

Uncarried NotCarried(const FileOverSet& file) {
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

    Uncarried u;
    AddUnset(u.names[0], u.reported[0], QStringLiteral("sn-model"), overZero.snModel,
             overMarked.snModel);
    for (std::size_t axis = 0; axis < overMarked.define.size(); ++axis) {
        AddUnset(u.names[1], u.reported[1], AxisName(axis), overZero.define[axis],
                 overMarked.define[axis]);
    }
    for (std::size_t axis = 0; axis < overMarked.tuning.size(); ++axis) {
        AddUnset(u.names[2], u.reported[2], AxisName(axis), overZero.tuning[axis],
                 overMarked.tuning[axis]);
    }
    AddUnset(u.names[3], u.reported[3], QStringLiteral("general"), overZero.accessory,
             overMarked.accessory);
    return u;
}

// A block's names, or the block's own name when none of its reported fields is carried.
QStringList Named(const Uncarried& u) {
    QStringList names;
    for (std::size_t block = 0; block < u.names.size(); ++block) {
        if (!u.names[block].isEmpty() && u.names[block].size() == u.reported[block]) {
            names << BlockNames()[block];
        } else {
            names << u.names[block];
        }
    }
    return names;
}

// u without the fields other lacks as well.
Uncarried Without(Uncarried u, const Uncarried& other) {
    for (std::size_t block = 0; block < u.names.size(); ++block) {
        u.names[block].removeIf(
            [&](const QString& name) { return other.names[block].contains(name); });
    }
    return u;
}

} // namespace

QStringList FieldsNotCarried(const FileOverSet& file) {
    return Named(NotCarried(file));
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
    // A field neither file carries has nothing to compare: only what one of them holds and the
    // other does not is named.
    const Uncarried a = NotCarried(first);
    const Uncarried b = NotCarried(second);
    return {BuildChangeReport(firstOverSecond, secondOverFirst), Named(Without(a, b)),
            Named(Without(b, a))};
}

} // namespace velmora::config
