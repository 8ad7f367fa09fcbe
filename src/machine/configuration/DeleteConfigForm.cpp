/*
 * Gathers the dialog's choices into one request; nothing is erased or saved here.
 */
#include "machine/configuration/DeleteConfigForm.h"

namespace velmora::machine {

DeleteRequest DeleteRequestFrom(const std::array<bool, kDeleteAreaCount>& checked,
                                const QString& typedBackupPath) {
    // The enumerators run from 0 to 5, so each one is a valid index as long as kDeleteAreaCount
    // matches them.
    const auto at = [&checked](DeleteArea area) { return checked[static_cast<std::size_t>(area)]; };
    DeleteRequest request;
    request.snModel = at(DeleteArea::SnModel);
    request.define = at(DeleteArea::AxisDefine);
    request.tuning = at(DeleteArea::AxisTuning);
    request.accessory = at(DeleteArea::Accessory);
    request.volume = at(DeleteArea::Volume);
    request.user = at(DeleteArea::User);
    const QString extension = QStringLiteral(".spiheader");
    request.backupPath = typedBackupPath;
    // Case is ignored: "a.SPIHEADER" stays as typed, while "a.bin" becomes "a.bin.spiheader".
    if (!request.backupPath.isEmpty() &&
        !request.backupPath.endsWith(extension, Qt::CaseInsensitive)) {
        request.backupPath += extension;
    }
    return request;
}

} // namespace velmora::machine
