#include "program/FtpKeychainPasswords.h"

#include "appkit/Keychain.h"
#include "base/SecureWipe.h"

namespace FtpKeychainPasswords {

namespace {

Keychain::Address addressOf(const QString& account) { return {service, account, QString()}; }

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        cpplib::secureWipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

bool keep(const QString& account, const QString& password, QString* why)
{
    QByteArray bytes = password.toUtf8();
    const Keychain::Result result =
        Keychain::store(addressOf(account), bytes, QStringLiteral("Kestrin FTP folder ") + account);
    wipe(bytes);
    if (!result.ok() && why)
        *why = Keychain::errorWithStatus(result).localizedDescription();
    return result.ok();
}

QString find(const QString& account, QString* why)
{
    QByteArray bytes;
    const Keychain::Result result = Keychain::copyData(addressOf(account), bytes);
    if (result.ok()) {
        QString password = QString::fromUtf8(bytes);
        wipe(bytes);
        return password;
    }
    if (why && result.status != Keychain::statusItemNotFound)
        *why = Keychain::errorWithStatus(result).localizedDescription();
    return QString();
}

void forget(const QString& account) { Keychain::remove(addressOf(account)); }

} // namespace

Sync::FtpPasswords make() { return {&keep, &find, &forget}; }

} // namespace FtpKeychainPasswords
