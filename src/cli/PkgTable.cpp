/*
 * Turns a component tree into either an aligned text table or nested JSON. The tables flatten the
 * tree into rows and leave the alignment to Render; the JSON functions keep the nesting through
 * Tree and supply only the fields of one object. The contents pair reads just the package headers,
 * while the comparison pair also reads the comparison fields, which must be filled in beforehand.
 */
#include "cli/PkgTable.h"

#include "firmware/ComponentComparison.h"
#include "firmware/ComponentTags.h"

#include <QJsonObject>
#include <QStringList>
#include <algorithm>

namespace velmora::cli {

namespace {

using firmware::PackageComponent;
using Row = QStringList;

// Goes depth first, a parent directly before its children: A with children B and C, then D, gives
// A, B, C, D. The rows point into the tree, which must stay unchanged while they are used.
void Flatten(const std::vector<PackageComponent>& components,
             std::vector<const PackageComponent*>& rows) {
    for (const auto& component : components) {
        rows.push_back(&component);
        Flatten(component.children, rows);
    }
}

// Columns padded to their widest cell, separated by two blanks; trailing blanks trimmed.
QString Render(const std::vector<Row>& rows) {
    std::vector<qsizetype> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; the maximum keeps a short row from dropping the widths of
        // later columns.
        widths.resize(std::max(widths.size(), static_cast<std::size_t>(row.size())));
        for (qsizetype i = 0; i < row.size(); ++i) {
            auto& width = widths[static_cast<std::size_t>(i)];
            width = std::max(width, row[i].size());
        }
    }
    QString text;
    for (const auto& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            // The two extra blanks form the gap: in a column whose widest cell has 10 characters,
            // each cell takes 12.
            line += row[i].leftJustified(widths[static_cast<std::size_t>(i)] + 2, u' ');
        }
        while (line.endsWith(u' ')) {
            line.chop(1);
        }
        text += line + u'\n';
    }
    return text;
}

// Zero means no identifier and leaves the cell blank. Others get eight digits padded with zeros,
// so 26 becomes 0x0000001a.
QString Identifier(std::uint32_t identifier) {
    return identifier == 0 ? QString() : QStringLiteral("0x%1").arg(identifier, 8, 16, QChar(u'0'));
}

// Gives null where the table has a blank cell, so a reader of the JSON need not test for an empty
// string.
QJsonValue IdentifierJson(std::uint32_t identifier) {
    return identifier == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(Identifier(identifier));
}

// Each component as object(component), its children (if it has any) under "children".
template <class ToObject>
QJsonArray Tree(const std::vector<PackageComponent>& components, const ToObject& object) {
    QJsonArray array;
    for (const auto& component : components) {
        // object describes the component alone; the nesting is added here. A component without
        // children has no "children" key at all, not an empty array.
        QJsonObject o = object(component);
        if (!component.children.empty()) {
            o.insert(QStringLiteral("children"), Tree(component.children, object));
        }
        array.append(o);
    }
    return array;
}

} // namespace

QString PackageContentsTable(const std::vector<PackageComponent>& components) {
    std::vector<const PackageComponent*> flat;
    Flatten(components, flat);
    // The titles are an ordinary row, so they count towards the column widths too.
    std::vector<Row> rows{{"Name", "Tag", "Identifier", "Version", "Bytes"}};
    for (const PackageComponent* c : flat) {
        rows.push_back({firmware::ComponentDisplayName(c->header.tag, c->header.identifier),
                        firmware::TagText(c->header.tag), Identifier(c->header.identifier),
                        firmware::VersionText(c->header.version),
                        QString::number(c->header.length)});
    }
    return Render(rows);
}

QString PackageComparisonTable(const std::vector<PackageComponent>& components) {
    std::vector<const PackageComponent*> flat;
    Flatten(components, flat);
    std::vector<Row> rows{
        {"Name", "Identifier", "Installed", "", "Package", "Comparison", "Allow"}};
    for (const PackageComponent* c : flat) {
        // A nested component gets a blank under Allow, not "no", since the mark is shown only for
        // components that are not nested.
        rows.push_back({c->name, c->identifierText, c->installedVersion, ">>>", c->packageVersion,
                        c->comparisonText,
                        c->nested ? QString() : (c->allow ? QString("yes") : QString("no"))});
    }
    return Render(rows);
}

QJsonArray PackageContentsJson(const std::vector<PackageComponent>& components) {
    return Tree(components, [](const PackageComponent& c) {
        return QJsonObject{{QStringLiteral("name"),
                            firmware::ComponentDisplayName(c.header.tag, c.header.identifier)},
                           {QStringLiteral("tag"), firmware::TagText(c.header.tag)},
                           {QStringLiteral("identifier"), IdentifierJson(c.header.identifier)},
                           {QStringLiteral("version"), firmware::VersionText(c.header.version)},
                           {QStringLiteral("bytes"), static_cast<qint64>(c.header.length)}};
    });
}

// The identifier comes from the header, not from identifierText, so it has the same form as in the
// contents JSON. For a nested component allow is null, which keeps it apart from false.
QJsonArray PackageComparisonJson(const std::vector<PackageComponent>& components) {
    return Tree(components, [](const PackageComponent& c) {
        return QJsonObject{{QStringLiteral("name"), c.name},
                           {QStringLiteral("identifier"), IdentifierJson(c.header.identifier)},
                           {QStringLiteral("installed"), c.installedVersion},
                           {QStringLiteral("package"), c.packageVersion},
                           {QStringLiteral("comparison"), c.comparisonText},
                           {QStringLiteral("allow"),
                            c.nested ? QJsonValue(QJsonValue::Null) : QJsonValue(c.allow)}};
    });
}

} // namespace velmora::cli
