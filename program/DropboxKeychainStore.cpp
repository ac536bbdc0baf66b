/*
 * Reads, writes and deletes the serialized Dropbox credentials of one account in the keychain,
 * keyed by account id. An empty id never reaches the keychain: load gives nothing, save gives
 * false and remove does nothing. The serialized bytes are wiped once they have been parsed or
 * stored.
 */
#include "program/DropboxKeychainStore.h"

#include "appkit/Keychain.h"
#include "base/SecureWipe.h"

namespace {

Keychain::Address addressOf(const QString& accountId) { return {DropboxKeychainStore::service, accountId, QString()}; }

// Calling data() on a shared array would detach it and overwrite a fresh copy, so a shared one
// only drops its reference; a sole owner is overwritten in place before it is cleared.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty() && !bytes.isDetached())
        bytes.clear();
    if (!bytes.isEmpty())
        cpplib::secureWipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace

std::optional<DropboxCredentials> DropboxKeychainStore::load(const QString& accountId)
{
    QByteArray bytes;
    if (accountId.isEmpty() || !Keychain::copyData(addressOf(accountId), bytes).ok())
        return std::nullopt;
    std::optional<DropboxCredentials> credentials = DropboxCredentials::fromStoredBytes(accountId, bytes);
    wipe(bytes);
    return credentials;
}

bool DropboxKeychainStore::save(const DropboxCredentials& credentials)
{
    if (credentials.accountId.isEmpty())
        return false;
    QByteArray bytes = credentials.toStoredBytes();
    // Replaced in one step: a refused write leaves the credentials stored before.
    const bool stored = Keychain::store(addressOf(credentials.accountId), bytes,
                                        QStringLiteral("Kestrin Dropbox account ") + credentials.accountId)
                            .ok();
    wipe(bytes);
    return stored;
}

void DropboxKeychainStore::remove(const QString& accountId)
{
    if (!accountId.isEmpty())
        Keychain::remove(addressOf(accountId));
}
