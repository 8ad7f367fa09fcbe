/*
 * Hashes typed text and compares the hex digest with the one from the build settings; each call
 * stands alone and keeps no state.
 */
#include "machine/access/PasswordCheck.h"

#include <QCryptographicHash>
#include <velmora/BuildSettings.h>

namespace velmora::machine {

namespace {

// Byte strings of equal length compared without an early exit.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b) {
    // PasswordDigestHex gives 64 characters, so an expected text of another length matches no
    // password.
    if (a.size() != b.size()) {
        return false;
    }
    unsigned difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Differing bits gather here and stay set: 0x61 against 0x63 leaves 0x02, and later equal
        // bytes cannot clear it.
        difference |= static_cast<unsigned>(static_cast<unsigned char>(a[i]) ^
                                            static_cast<unsigned char>(b[i]));
    }
    return difference == 0;
}

} // namespace

QByteArray PasswordDigestHex(const QString& password) {
    return QCryptographicHash::hash(password.toLocal8Bit(), QCryptographicHash::Sha256).toHex();
}

bool CheckPassword(const QString& password, const QByteArray& expectedDigest) {
    return ConstantTimeEquals(PasswordDigestHex(password), expectedDigest);
}

QByteArray EngineeringPasswordDigest() {
    return QByteArray(build::kEngineeringPasswordDigest);
}

QByteArray UnsafeModePasswordDigest() {
    return QByteArray(build::kUnsafePasswordDigest);
}

} // namespace velmora::machine
