/*
 * Converts between a ParameterSet and the XML configuration document, driven by each record's
 * Fields() table, whose entries give an element's name and place. Writing walks the tables and
 * adds one text element per field. Reading ties element names to addresses inside a scratch copy,
 * feeds the parsed elements through those bindings, and replaces the caller's record after the
 * last check has passed. Names go through a QString first, since a text may be too long for the
 * record.
 */
#include "config/ConfigXml.h"

#include "config/FieldText.h"
#include "xml/Binding.h"
#include "xml/SAXWriter.h"
#include "xml/XmlReader.h"

#include <array>

namespace velmora::config {
namespace {

constexpr std::array<const char*, kAxisCount> kAxisElements = {"x-axis", "y-axis", "z-axis"};
constexpr char kVersionElement[] = "quorin-version";
constexpr char kSnModelElement[] = "sn-model";
constexpr char kMachineElement[] = "machine";
constexpr char kTouchProbeElement[] = "touch-probe";
constexpr char kTp20Element[] = "tp20";
constexpr char kTp200Element[] = "tp200";

// Relies on the x, y and z section bits being consecutive: axis 2 gives kSectionX shifted left by
// 2.
constexpr SectionMask AxisBit(std::size_t axis) {
    return static_cast<SectionMask>(kSectionX << axis);
}

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Appends one element per field of record that sits at place (and, for the accessory's
// per-axis arrays, belongs to axis).
template <class R>
void AddFields(xmlc::XmlElement& parent, const R& record, XmlPlace place, int axis = -1) {
    for (const FieldInfo<R>& field : R::Fields()) {
        // The axis has to match exactly: the default -1 takes fields whose axis is -1, and 1 takes
        // those of the y-axis alone.
        if (field.xmlPlace == place && !field.xmlElement.empty() && field.axis == axis) {
            xmlc::AddChild(parent, Latin1(field.xmlElement), FieldText(field, record));
        }
    }
}

// The element of the sn-model section that are written for information only.
bool IsReadBack(std::string_view element) {
    return element != "serial-number" && element != "set-date" && element != "expire-date" &&
           element != "is-engineering-model";
}

// Fills table with pointers into record, which must stay in place while the table is in use.
// Fields are chosen by the same test as in AddFields, so a value is looked for where it was
// written.
template <class R>
void BindFields(xmlc::BindingTable& table, R& record, XmlPlace place, int axis = -1) {
    for (const FieldInfo<R>& field : R::Fields()) {
        if (field.xmlPlace != place || field.xmlElement.empty() || field.axis != axis) {
            continue;
        }
        std::visit(
            [&](auto access) {
                auto& value = access(record);
                using V = std::remove_reference_t<decltype(value)>;
                // Byte fields are bound as flags through FlagTarget, the others by a plain pointer
                // of their own type. A Utf16Name gets no binding here; the caller binds a QString
                // for it and converts that later.
                if constexpr (std::is_same_v<V, std::uint8_t>) {
                    table.emplace(Latin1(field.xmlElement),
                                  xmlc::Binding{xmlc::FlagTarget{&value}});
                } else if constexpr (!std::is_same_v<V, Utf16Name>) {
                    table.emplace(Latin1(field.xmlElement), xmlc::Binding{&value});
                }
            },
            field.access);
    }
}

// Binding tables of one read, bound to a scratch set.
struct ReadTables {
    // The tables point into the scratch set and at the two strings below, so a copy of this object
    // would still write to the original's strings.
    xmlc::BindingTable snModel;
    std::array<xmlc::BindingTable, kAxisCount> axes;
    xmlc::BindingTable machine;
    xmlc::BindingTable touchProbe;
    xmlc::BindingTable tp20;
    xmlc::BindingTable tp200;
    QString machineName;
    QString modelName;

    ReadTables(ParameterSet& scratch, SectionMask mask) {
        if ((mask & kSectionSnModel) != 0) {
            xmlc::BindingTable all;
            BindFields(all, scratch.snModel, XmlPlace::SnModel);
            for (auto& [name, binding] : all) {
                if (IsReadBack(name.toStdString())) {
                    snModel.emplace(name, binding);
                }
            }
            snModel.emplace(QStringLiteral("machine-name"), xmlc::Binding{&machineName});
            snModel.emplace(QStringLiteral("model-name"), xmlc::Binding{&modelName});
        }
        for (std::size_t axis = 0; axis < axes.size(); ++axis) {
            // An axis needs its own bit and a content bit: with the x and tuning bits, axes[0]
            // gets tuning fields and the other two tables stay empty.
            if ((mask & AxisBit(axis)) == 0) {
                continue;
            }
            if ((mask & kSectionTuning) != 0) {
                BindFields(axes[axis], scratch.tuning[axis], XmlPlace::Axis);
            }
            if ((mask & kSectionDefine) != 0) {
                BindFields(axes[axis], scratch.define[axis], XmlPlace::Axis);
                // The accessory fields have no bit of their own here; they follow the define bit,
                // per axis as well as for the machine and the touch probe.
                BindFields(axes[axis], scratch.accessory, XmlPlace::Axis, static_cast<int>(axis));
            }
        }
        if ((mask & kSectionDefine) != 0) {
            BindFields(machine, scratch.accessory, XmlPlace::Machine);
            BindFields(touchProbe, scratch.accessory, XmlPlace::TouchProbe);
            BindFields(tp20, scratch.accessory, XmlPlace::Tp20);
            BindFields(tp200, scratch.accessory, XmlPlace::Tp200);
        }
    }

    bool AllFound() const {
        bool found = xmlc::AllSeen(snModel) && xmlc::AllSeen(touchProbe) && xmlc::AllSeen(tp20) &&
                     xmlc::AllSeen(tp200);
        for (const auto& axis : axes) {
            found = found && xmlc::AllSeen(axis);
        }
        return found; // "machine" is optional
    }
};

// Stops at the first failing child and leaves the earlier ones applied, which is why the readers
// bind scratch data and drop it on failure.
bool ApplyChildren(xmlc::BindingTable& table, const xmlc::XmlElement& parent, QString* error) {
    for (const auto& child : parent.children) {
        if (!xmlc::ApplyElement(table, *child, error)) {
            return false;
        }
    }
    return true;
}

// Picks the table by element name. A section outside the mask meets a table without bindings.
bool ApplySection(ReadTables& tables, const xmlc::XmlElement& section, QString* error) {
    const QString& name = section.name;
    if (name == QLatin1String(kSnModelElement)) {
        return ApplyChildren(tables.snModel, section, error);
    }
    for (std::size_t axis = 0; axis < kAxisElements.size(); ++axis) {
        if (name == QLatin1String(kAxisElements[axis])) {
            return ApplyChildren(tables.axes[axis], section, error);
        }
    }
    if (name == QLatin1String(kMachineElement)) {
        return ApplyChildren(tables.machine, section, error);
    }
    if (name == QLatin1String(kTouchProbeElement)) {
        for (const auto& child : section.children) {
            // Each child is offered to the probe's own table first; tp20 and tp200 are then opened
            // for their children. Separate tables keep equal element names in the two from
            // colliding.
            if (!xmlc::ApplyElement(tables.touchProbe, *child, error)) {
                return false;
            }
            if (child->name == QLatin1String(kTp20Element) &&
                !ApplyChildren(tables.tp20, *child, error)) {
                return false;
            }
            if (child->name == QLatin1String(kTp200Element) &&
                !ApplyChildren(tables.tp200, *child, error)) {
                return false;
            }
        }
    }
    return true; // every other element, "quorin-version" included, is not ours to read
}

bool StoreName(Utf16Name& field, const QString& text, const char* element, QString* error) {
    if (SetNameText(field, text)) {
        return true;
    }
    *error = QStringLiteral("<%1> \"%2\" is longer than 15 characters")
                 .arg(QLatin1String(element), text);
    return false;
}

} // namespace

// The element order is fixed: product version, sn-model, the axes, machine, touch-probe. Within an
// axis, tuning fields come before the define and accessory ones. A mask with an axis bit but
// neither content bit still gives an empty axis element.
xmlc::Document BuildConfigurationDocument(const ParameterSet& set, SectionMask mask,
                                          const QString& productVersion) {
    auto root = xmlc::MakeElement(QLatin1String(kConfigurationRoot));
    xmlc::AddAttribute(*root, QStringLiteral("version"), QStringLiteral("1.0"));
    xmlc::AddAttribute(*root, QStringLiteral("xmlns"), QLatin1String(kConfigurationNamespace));
    xmlc::AddChild(*root, QLatin1String(kVersionElement), productVersion);
    if ((mask & kSectionSnModel) != 0) {
        AddFields(*xmlc::AddChild(*root, QLatin1String(kSnModelElement)), set.snModel,
                  XmlPlace::SnModel);
    }
    for (std::size_t axis = 0; axis < kAxisElements.size(); ++axis) {
        if ((mask & AxisBit(axis)) == 0) {
            continue;
        }
        auto element = xmlc::AddChild(*root, QLatin1String(kAxisElements[axis]));
        if ((mask & kSectionTuning) != 0) {
            AddFields(*element, set.tuning[axis], XmlPlace::Axis);
        }
        if ((mask & kSectionDefine) != 0) {
            AddFields(*element, set.define[axis], XmlPlace::Axis);
            AddFields(*element, set.accessory, XmlPlace::Axis, static_cast<int>(axis));
        }
    }
    if ((mask & kSectionDefine) != 0) {
        AddFields(*xmlc::AddChild(*root, QLatin1String(kMachineElement)), set.accessory,
                  XmlPlace::Machine);
        auto probe = xmlc::AddChild(*root, QLatin1String(kTouchProbeElement));
        AddFields(*probe, set.accessory, XmlPlace::TouchProbe);
        AddFields(*xmlc::AddChild(*probe, QLatin1String(kTp20Element)), set.accessory,
                  XmlPlace::Tp20);
        AddFields(*xmlc::AddChild(*probe, QLatin1String(kTp200Element)), set.accessory,
                  XmlPlace::Tp200);
    }
    return {root};
}

bool WriteConfiguration(const QString& path, SectionMask mask, const ParameterSet& set,
                        const QString& productVersion, QString* error) {
    return xmlc::WriteDocument(path, BuildConfigurationDocument(set, mask, productVersion), error);
}

// Number and flag fields whose element is absent keep the value they had in set, and allFound
// reports such gaps outside the machine section. Success therefore does not mean that the file was
// complete.
ConfigReadResult ReadConfiguration(const xmlc::Document& roots, SectionMask mask,
                                   ParameterSet& set) {
    ConfigReadResult result;
    if (roots.empty() || roots.front()->name != QLatin1String(kConfigurationRoot)) {
        result.error = QStringLiteral("the document is not a %1 document")
                           .arg(QLatin1String(kConfigurationRoot));
        return result;
    }
    // Declared before tables, which hold pointers into it. Assigning it to set at the very end
    // means that a failure halfway changes nothing for the caller.
    ParameterSet scratch = set;
    ReadTables tables(scratch, mask);
    for (const auto& section : roots.front()->children) {
        if (!ApplySection(tables, *section, &result.error)) {
            return result;
        }
    }
    if ((mask & kSectionSnModel) != 0) {
        // A zero in the first unit empties the serial number, whatever set held before.
        scratch.snModel.serialNumber[0] = u'\0';
        // The two strings start empty, so an absent name element hands StoreName an empty text
        // instead of the old name.
        if (!StoreName(scratch.snModel.machineName, tables.machineName, "machine-name",
                       &result.error) ||
            !StoreName(scratch.snModel.modelName, tables.modelName, "model-name", &result.error)) {
            return result;
        }
    }
    result.ok = true;
    result.allFound = tables.AllFound();
    set = scratch;
    return result;
}

// Applies no IsReadBack filter, unlike ReadConfiguration, so the serial number and dates can come
// from the file too. The root's name is not checked, and an empty document succeeds with sn
// unchanged.
bool ReadSnModelAsWritten(const xmlc::Document& roots, SnModelParams& sn, QString* error) {
    if (roots.empty()) {
        return true;
    }
    SnModelParams scratch = sn;
    xmlc::BindingTable table;
    BindFields(table, scratch, XmlPlace::SnModel);
    std::array<QString, 3> names;
    const std::array<Utf16Name*, 3> targets = {&scratch.serialNumber, &scratch.machineName,
                                               &scratch.modelName};
    const std::array<const char*, 3> elements = {"serial-number", "machine-name", "model-name"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Seeded with the present names, so an absent element stores back the same text.
        names[i] = NameText(*targets[i]);
        table.emplace(QLatin1String(elements[i]), xmlc::Binding{&names[i]});
    }
    for (const auto& section : roots.front()->children) {
        if (section->name == QLatin1String(kSnModelElement) &&
            !ApplyChildren(table, *section, error)) {
            return false;
        }
    }
    // Runs after the last section, when names holds the final texts; sn is replaced once all three
    // have been stored in the scratch record.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!StoreName(*targets[i], names[i], elements[i], error)) {
            return false;
        }
    }
    sn = scratch;
    return true;
}

ConfigReadResult ReadConfigurationFile(const QString& path, SectionMask mask, ParameterSet& set) {
    xmlc::Document roots;
    ConfigReadResult result;
    if (!xmlc::ParseFile(path, roots, &result.error)) {
        return result;
    }
    return ReadConfiguration(roots, mask, set);
}

} // namespace velmora::config
