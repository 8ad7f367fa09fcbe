/*
 * Turns a JSON manifest into the tree of ComponentEntry values that PackageBuilder takes.
 * LoadManifest reads the file and passes its text and folder to ParseManifest, which runs one
 * ManifestReader over the "components" array; Component calls itself for the children of a
 * container. The first fault ends the whole reading: Fail stores the message, the empty result
 * passes up through the callers, and ParseManifest fetches the text with Error(). The reader must
 * be shared by the whole manifest because it keeps the running total of payload bytes.
 */
#include "firmware/PackageManifest.h"

#include "fileio/WholeFile.h"
#include "firmware/ComponentTags.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <limits>
#include <velmora/BuildSettings.h>

namespace velmora::firmware {

namespace {

// A manifest is a page of JSON; a payload is at most what a package can hold.
constexpr qint64 kMaxManifest = 1 << 20;
constexpr qint64 kMaxPayload = build::kMaxPackageBytes;

// Keys outside this list are refused, so a misspelt "identifer" is reported rather than leaving
// the identifier at 0. A new manifest key must be added here as well as read in Component.
const QStringList kKnownKeys = {QStringLiteral("tag"),         QStringLiteral("identifier"),
                                QStringLiteral("version"),     QStringLiteral("payload"),
                                QStringLiteral("payload-hex"), QStringLiteral("children")};

// Takes decimal, or hex after "0x" in either case: "0x1F" gives 31. Parsing in 64 bits first lets
// 4294967296 be refused instead of wrapping to 0.
std::optional<std::uint32_t> ParseU32(const QString& text) {
    bool ok = false;
    const qulonglong value = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                                 ? text.mid(2).toULongLong(&ok, 16)
                                 : text.toULongLong(&ok, 10);
    if (!ok || value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

class ManifestReader {
public:
    ManifestReader(const QDir& folder, ManifestOptions options)
        : folder_(folder), options_(options) {}

    // Checks and converts one component, with where as its path in the manifest for messages.
    // Returns empty after setting the error. A container's children are read by recursion, so
    // their payloads count towards the same total.
    std::optional<ComponentEntry> Component(const QJsonValue& value, const QString& where) {
        if (!value.isObject()) {
            return Fail(where, QStringLiteral("a component must be an object"));
        }
        const QJsonObject object = value.toObject();
        for (const QString& key : object.keys()) {
            if (!kKnownKeys.contains(key)) {
                return Fail(where, QStringLiteral("unknown key \"%1\"").arg(key));
            }
        }
        ComponentEntry item;
        const QString tagText = object.value(QStringLiteral("tag")).toString();
        const auto tag = ParseTag(tagText);
        // An unparsable tag and a well-formed but unlisted one both end as a null info and give
        // the same message.
        const ComponentTagInfo* info = tag ? FindComponentTag(*tag) : nullptr;
        if (info == nullptr) {
            return Fail(where, QStringLiteral("unknown tag \"%1\"").arg(tagText));
        }
        item.tag = *tag;
        item.container = info->container;

        const QJsonValue identifier = object.value(QStringLiteral("identifier"));
        // Leaving out identifier or version is allowed and keeps the zero defaults; a key that is
        // present with a bad value is an error.
        if (!identifier.isUndefined()) {
            const auto parsed = IdentifierValue(identifier);
            if (!parsed) {
                return Fail(where, QStringLiteral("identifier must be a 32-bit number"));
            }
            item.identifier = *parsed;
        }

        const QJsonValue version = object.value(QStringLiteral("version"));
        if (!version.isUndefined()) {
            // A version that is not a JSON string becomes an empty text here, which the pattern
            // then refuses.
            const auto parsed = VersionValue(version.toString());
            if (!parsed) {
                return Fail(where, QStringLiteral("version must read MAJOR.MINOR.BUILD"));
            }
            item.version = *parsed;
        }

        const bool hasFile = object.contains(QStringLiteral("payload"));
        const bool hasHex = object.contains(QStringLiteral("payload-hex"));
        const bool hasChildren = object.contains(QStringLiteral("children"));
        if (item.container) {
            if (hasFile || hasHex) {
                return Fail(
                    where,
                    QStringLiteral("a %1 holds children, not a payload").arg(TagText(item.tag)));
            }
            // A missing "children" or one that is not an array becomes an empty array, so the
            // check below covers these cases too.
            const QJsonArray children = object.value(QStringLiteral("children")).toArray();
            if (children.isEmpty()) {
                return Fail(where, QStringLiteral("a %1 needs at least one component in "
                                                  "\"children\"")
                                       .arg(TagText(item.tag)));
            }
            for (qsizetype i = 0; i < children.size(); ++i) {
                const QString childWhere = where + QStringLiteral(".children[%1]").arg(i);
                // The child is read completely before its nesting is checked, so a fault inside
                // the child is reported ahead of its being in the wrong place.
                auto child = Component(children[i], childWhere);
                if (!child) {
                    return std::nullopt;
                }
                if (const QString nesting = NestingError(item.tag, child->tag);
                    !nesting.isEmpty()) {
                    return Fail(childWhere, nesting);
                }
                item.children.push_back(std::move(*child));
            }
            return item;
        }
        if (hasChildren) {
            return Fail(where, QStringLiteral("a %1 cannot hold children").arg(TagText(item.tag)));
        }
        // Equal flags mean both keys or neither, so this one test refuses a leaf with two payload
        // sources and a leaf with none.
        if (hasFile == hasHex) {
            return Fail(where,
                        QStringLiteral("give exactly one of \"payload\" and \"payload-hex\""));
        }
        if (hasHex) {
            const QByteArray hex =
                object.value(QStringLiteral("payload-hex")).toString().toLatin1();
            const auto decoded = QByteArray::fromHex(hex);
            // fromHex skips characters that are not hex digits, so the bytes are encoded again and
            // compared with the input: "AB" comes back as "ab" and passes, "A B" does not. An
            // empty string passes and gives an empty payload.
            if (hex.size() % 2 != 0 || decoded.toHex() != hex.toLower()) {
                return Fail(where, QStringLiteral("payload-hex must be pairs of hex digits"));
            }
            item.payload = decoded;
            return item;
        }
        // A "payload" that is not a string becomes empty here and ends in the "cannot read
        // payload" error below.
        const QString file = object.value(QStringLiteral("payload")).toString();
        if (!options_.allowOutsidePayloads && !file.isEmpty()) {
            if (QDir::isAbsolutePath(file)) {
                return Fail(where, QStringLiteral("payload \"%1\" is an absolute path; give it "
                                                  "relative to the manifest's folder")
                                       .arg(file));
            }
            // This must come before the read, so that a refused path is not opened.
            if (const QString real = OutsideFolder(file); !real.isEmpty()) {
                return Fail(where, QStringLiteral("payload \"%1\" lies outside the manifest's "
                                                  "folder (it leads to %2)")
                                       .arg(file, real));
            }
        }
        // The payloads together can be no larger than a package: each is read only as far as
        // what is left of that.
        const qint64 room = kMaxPayload - payloadBytes_;
        QString error;
        std::optional<QByteArray> payload =
            file.isEmpty() ? std::nullopt
                           : fileio::ReadRegularFile(folder_.filePath(file), room, &error);
        // A room below the maximum means earlier payload files have used some of it, so the
        // message blames the sum. With a limit of 100 and 70 read, a 40-byte file lands here; a
        // first file of 120 gets the general read error instead.
        if (!payload && room < kMaxPayload && QFileInfo(folder_.filePath(file)).size() > room) {
            return Fail(where, QStringLiteral("payload \"%1\" does not fit: the payloads "
                                              "together are larger than a package can hold "
                                              "(%2 bytes)")
                                   .arg(file)
                                   .arg(kMaxPayload));
        }
        if (!payload) {
            return Fail(where, QStringLiteral("cannot read payload \"%1\": %2").arg(file, error));
        }
        // Counted after a successful read, so room for the next payload file shrinks by the bytes
        // actually held.
        payloadBytes_ += payload->size();
        item.payload = std::move(*payload);
        return item;
    }

    const QString& Error() const { return error_; }

private:
    // Where a payload path really leads (every link followed) when that is outside the folder;
    // empty when it stays inside or leads nowhere (reading it then says why).
    QString OutsideFolder(const QString& file) const {
        // The written path is judged first, because canonicalFilePath gives nothing for a missing
        // file: "a/../../x" cleans to "../x" and is refused whether or not it exists. The slash in
        // the test keeps a name such as "..x" usable.
        const QString clean = QDir::cleanPath(file);
        if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"))) {
            return QDir::cleanPath(folder_.absoluteFilePath(file));
        }
        // Both sides are resolved, since the manifest's folder may itself be reached through a
        // link; comparing a resolved file with an unresolved folder would refuse files that are
        // inside.
        const QString real = QFileInfo(folder_.filePath(file)).canonicalFilePath();
        const QString root = QFileInfo(folder_.absolutePath()).canonicalFilePath();
        if (real.isEmpty() || root.isEmpty()) {
            return {};
        }
        // relativeFilePath gives an absolute path when there is no relative one, as between two
        // Windows drives, so that also counts as outside.
        const QString inside = QDir(root).relativeFilePath(real);
        return inside == QLatin1String("..") || inside.startsWith(QLatin1String("../")) ||
                       QDir::isAbsolutePath(inside)
                   ? real
                   : QString();
    }

    // Returns nullopt so that a caller can record the message and leave in one statement, whatever
    // optional type it returns.
    std::nullopt_t Fail(const QString& where, const QString& what) {
        error_ = where + QStringLiteral(": ") + what;
        return std::nullopt;
    }

    // Four characters are packed with the first in the lowest byte; otherwise "0x" and eight
    // digits give the value itself. "LITE" and "0x4554494C" are the same tag. The lengths differ,
    // so the two forms cannot be confused.
    static std::optional<std::uint32_t> ParseTag(const QString& text) {
        if (text.size() == 4) {
            const QByteArray ascii = text.toLatin1();
            return TagValue(ascii[0], ascii[1], ascii[2], ascii[3]);
        }
        if (text.size() == 10 && text.startsWith(QStringLiteral("0x"))) {
            return ParseU32(text);
        }
        return std::nullopt;
    }

    // Accepts a string, which allows hex, or a JSON number. JSON numbers arrive as doubles, so
    // negative, too large and fractional ones are refused: 1.5 becomes 1 in the round trip and no
    // longer matches.
    static std::optional<std::uint32_t> IdentifierValue(const QJsonValue& value) {
        if (value.isString()) {
            return ParseU32(value.toString());
        }
        const double number = value.toDouble(-1);
        // The range tests stand before the cast because converting a double that does not fit the
        // integer type is undefined.
        if (!value.isDouble() || number < 0 || number > 4294967295.0 ||
            number != static_cast<double>(static_cast<std::uint64_t>(number))) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(number);
    }

    static std::optional<ComponentVersion> VersionValue(const QString& text) {
        static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)$"));
        const auto match = pattern.match(text);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        const auto major = ParseU32(match.captured(1));
        const auto minor = ParseU32(match.captured(2));
        const auto build = ParseU32(match.captured(3));
        // Major and minor are stored in 16 bits: "1.65535.70000" is accepted, "1.65536.0" is
        // refused rather than cut to 1.0.0.
        if (!major || !minor || !build || *major > 0xFFFF || *minor > 0xFFFF) {
            return std::nullopt;
        }
        return ComponentVersion{static_cast<std::uint16_t>(*major),
                                static_cast<std::uint16_t>(*minor), *build};
    }

    QDir folder_;
    ManifestOptions options_;
    qint64 payloadBytes_ = 0; // read so far
    QString error_;
};

} // namespace

// Reads the components in manifest order and keeps that order in the result. On failure the
// components read so far are dropped, so a caller gets either the whole list or an error.
ManifestResult ParseManifest(const QByteArray& json, const QDir& payloadFolder,
                             ManifestOptions options) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        return {std::nullopt, QStringLiteral("manifest is not JSON: %1 at offset %2")
                                  .arg(parseError.errorString())
                                  .arg(parseError.offset)};
    }
    // object() is empty for a document whose root is an array, so looking up the key before the
    // isObject test does no harm.
    const QJsonValue list = document.object().value(QStringLiteral("components"));
    if (!document.isObject() || !list.isArray()) {
        return {std::nullopt, QStringLiteral("manifest needs a \"components\" array")};
    }
    ManifestReader reader(payloadFolder, options);
    std::vector<ComponentEntry> components;
    const QJsonArray array = list.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto component = reader.Component(array[i], QStringLiteral("components[%1]").arg(i));
        if (!component) {
            return {std::nullopt, reader.Error()};
        }
        components.push_back(std::move(*component));
    }
    if (components.empty()) {
        return {std::nullopt, QStringLiteral("manifest has no components")};
    }
    return {std::move(components), {}};
}

ManifestResult LoadManifest(const QString& path, ManifestOptions options) {
    QString error;
    const std::optional<QByteArray> json = fileio::ReadRegularFile(path, kMaxManifest, &error);
    if (!json) {
        return {std::nullopt, QStringLiteral("cannot open %1: %2").arg(path, error)};
    }
    // The manifest's own folder, not the working directory, is the base for payload paths and the
    // boundary they must stay in.
    return ParseManifest(*json, QFileInfo(path).absoluteDir(), options);
}

} // namespace velmora::firmware
