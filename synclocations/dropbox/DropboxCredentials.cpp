/*
 * Copies, wipes and serialises the credential record, and keeps such records in a locked map for
 * the in-memory store. The stored JSON leaves the account id out, so whoever reads it back must
 * supply the id the record was filed under.
 */
#include "synclocations/dropbox/DropboxCredentials.h"

#include "base/QtStrings.h"

#include <QJsonDocument>
#include <QJsonObject>

DropboxCredentials& DropboxCredentials::operator=(const DropboxCredentials& other)
{
    // Without this check a self-assignment would wipe the tokens before copying them.
    if (this != &other) {
        // Wiped before the assignment, which would otherwise let go of the old text with the token
        // still in it.
        wipeString(refreshToken);
        wipeString(accessToken);
        accountId = other.accountId;
        refreshToken = other.refreshToken;
        accessToken = other.accessToken;
        expiresAt = other.expiresAt;
    }
    return *this;
}

DropboxCredentials::~DropboxCredentials()
{
    wipeString(refreshToken);
    wipeString(accessToken);
}

QByteArray DropboxCredentials::toStoredBytes() const
{
    QJsonObject record;
    record.insert(QStringLiteral("refresh_token"), refreshToken);
    record.insert(QStringLiteral("access_token"), accessToken);
    // JSON numbers are doubles, exact for whole numbers up to 2^53, so a time such as 1700000000
    // comes back unchanged.
    record.insert(QStringLiteral("expires_at"), double(expiresAt));
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<DropboxCredentials> DropboxCredentials::fromStoredBytes(const QString& accountId, const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonObject record = document.object();
    // Bytes that are not a JSON object give an empty record, so this one test rejects them as
    // well. The other two fields may be missing: they become an empty token and time 0.
    if (!record.value(QStringLiteral("refresh_token")).isString())
        return std::nullopt;
    DropboxCredentials credentials;
    credentials.accountId = accountId;
    credentials.refreshToken = record.value(QStringLiteral("refresh_token")).toString();
    credentials.accessToken = record.value(QStringLiteral("access_token")).toString();
    credentials.expiresAt = int64_t(record.value(QStringLiteral("expires_at")).toDouble());
    return credentials;
}

std::optional<DropboxCredentials> MemoryDropboxCredentialStore::load(const QString& accountId)
{
    QMutexLocker locker(&m_lock);
    const auto found = m_credentials.constFind(accountId);
    if (found == m_credentials.constEnd())
        return std::nullopt;
    return *found;
}

bool MemoryDropboxCredentialStore::save(const DropboxCredentials& credentials)
{
    QMutexLocker locker(&m_lock);
    // Replaces the record already held for the same account.
    m_credentials.insert(credentials.accountId, credentials);
    return true;
}

void MemoryDropboxCredentialStore::remove(const QString& accountId)
{
    QMutexLocker locker(&m_lock);
    m_credentials.remove(accountId);
}
