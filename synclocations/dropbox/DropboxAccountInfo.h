#pragma once
#include <QString>

// What a sign-in or an authorization check learnt of a Dropbox account. The token is a secret and
// is wiped when the record is freed.
struct DropboxAccountInfo {
    DropboxAccountInfo() = default;
    DropboxAccountInfo(QString uid, QString token, QString secret, QString name)
        : dropboxUid(std::move(uid)), userToken(std::move(token)), userSecret(std::move(secret)),
          displayName(std::move(name))
    {}
    DropboxAccountInfo(const DropboxAccountInfo&) = default;
    DropboxAccountInfo& operator=(const DropboxAccountInfo&) = default;
    ~DropboxAccountInfo();

    QString dropboxUid;
    QString userToken;
    QString userSecret;
    QString displayName;
    QString email;
};
