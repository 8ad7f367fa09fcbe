#pragma once

// The password gates keep no password, only the SHA-256 digest of each (a build setting). A typed
// password lives in the caller's QString for the moment of the check and is never logged, shown
// or stored; only its digest is compared.

#include <QByteArray>
#include <QString>

namespace velmora::machine {

// SHA-256 of the password's 8-bit form (the local code page, no salt) as 64 lowercase hex digits.
QByteArray PasswordDigestHex(const QString& password);

// True when the digest of password equals expectedDigest (64 hex digits as text). The comparison
// takes the same time wherever the first difference lies, so timing tells nothing about the digest.
bool CheckPassword(const QString& password, const QByteArray& expectedDigest);

// The expected digests of this build.
QByteArray EngineeringPasswordDigest();
QByteArray UnsafeModePasswordDigest();

} // namespace velmora::machine
