/*
 * Turns block flags into the names shown to the user, with ChecksumWarning joining the flagged
 * ones into one sentence.
 */
#include "config/BlockNames.h"

namespace velmora::config {

QStringList BlockNames(const BlockSelection& blocks, bool chosen) {
    QStringList names;
    const std::pair<bool, const char*> all[] = {{blocks.snModel, "SN/model"},
                                                {blocks.define, "define set"},
                                                {blocks.tuning, "tuning set"},
                                                {blocks.accessory, "accessory"}};
    for (const auto& [in, name] : all) {
        // One comparison serves both questions: with just the define flag set, chosen true gives
        // "define set" and chosen false gives the other three.
        if (in == chosen) {
            names << QString::fromLatin1(name);
        }
    }
    return names;
}

QString ChecksumWarning(const BlockSelection& badChecksums) {
    const QStringList bad = BlockNames(badChecksums, true);
    if (bad.isEmpty()) {
        return {};
    }
    return QStringLiteral("the controller's %1 failed its checksum; the values were taken as they "
                          "came")
        .arg(bad.join(QStringLiteral(", ")));
}

} // namespace velmora::config
