#pragma once
#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <optional>

// What a signed-in account keeps: the refresh token, the access token and when it expires
// (seconds since 1970). Secrets are wiped when the record is freed or replaced.
struct DropboxCredentials {
    DropboxCredentials() = default;
    DropboxCredentials(const DropboxCredentials&) = default;
    DropboxCredentials& operator=(const DropboxCredentials& other);
    ~DropboxCredentials();

    QString accountId;
    QString refreshToken;
    QString accessToken;
    int64_t expiresAt = 0;

    // The record as the key store keeps it (JSON), and back; nullopt for anything else.
    QByteArray toStoredBytes() const;
    static std::optional<DropboxCredentials> fromStoredBytes(const QString& accountId, const QByteArray& bytes);
};

// Where the credentials of signed-in accounts live, keyed by the Dropbox account id. The program
// keeps them in the Secret Service; tests in memory. Used from any thread.
class DropboxCredentialStore {
public:
    virtual ~DropboxCredentialStore() = default;
    virtual std::optional<DropboxCredentials> load(const QString& accountId) = 0;
    // False when the store refused them.
    virtual bool save(const DropboxCredentials& credentials) = 0;
    virtual void remove(const QString& accountId) = 0;
};

class MemoryDropboxCredentialStore : public DropboxCredentialStore {
public:
    std::optional<DropboxCredentials> load(const QString& accountId) override;
    bool save(const DropboxCredentials& credentials) override;
    void remove(const QString& accountId) override;

private:
    QMutex m_lock;
    QMap<QString, DropboxCredentials> m_credentials;
};
